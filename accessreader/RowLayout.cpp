// Taking apart what an Access file stores, with every offset checked against the bytes at hand:
// rows of the Jet 3 and Jet 4/ACE layouts, long-value headers, and the exact text of currency,
// decimals, replication ids and dates (RowLayout.h says what each function promises).
#include "accessreader/RowLayout.h"
#include "core/LittleEndian.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace RowLayout {

namespace {

// Jet 4 and ACE: a two-byte column count, two-byte offsets, no jump table.
bool VariableOffsets4(const unsigned char* row, std::size_t length, std::size_t maskSize, unsigned& count,
                      std::vector<std::size_t>& offsets, std::string& why)
{
    if (length < 2 + maskSize + 2) {
        why = "its variable columns' count lies outside it";
        return false;
    }
    const std::size_t countAt = length - maskSize - 2;
    count = LittleEndian::Get16(row + countAt);
    // count + 1 offsets (the last is where the variable part ends) below the count.
    if (countAt < 2 + 2 * (std::size_t(count) + 1)) {
        why = "its variable columns' offsets lie outside it";
        return false;
    }
    const std::size_t tableStart = countAt - 2 * (std::size_t(count) + 1);
    offsets.resize(count + 1);
    for (unsigned i = 0; i <= count; ++i)
        offsets[i] = LittleEndian::Get16(row + countAt - 2 - 2 * std::size_t(i));
    for (unsigned i = 0; i <= count; ++i)
        if (offsets[i] < 2 || offsets[i] > tableStart || (i > 0 && offsets[i] < offsets[i - 1])) {
            why = "its variable columns' offsets do not fit it";
            return false;
        }
    return true;
}

// Jet 3: one-byte offsets; each offset of 256 and more takes its high part from a jump table, one
// entry for each 256 bytes of the row (the last may be a filler), naming the first column of each
// segment.
bool VariableOffsets3(const unsigned char* row, std::size_t length, std::size_t maskSize, unsigned& count,
                      std::vector<std::size_t>& offsets, std::string& why)
{
    if (length < 1 + maskSize + 1) {
        why = "its variable columns' count lies outside it";
        return false;
    }
    const std::size_t countAt = length - maskSize - 1;
    count = row[countAt];
    std::size_t jumps = (length - 1) / 256;
    // The offsets, the last first, lie below the jump table.
    if (countAt < jumps + 1 + std::size_t(count) + 1) {
        why = "its variable columns' offsets lie outside it";
        return false;
    }
    const std::size_t last = countAt - jumps - 1; // the first column's offset
    if ((last - count) / 256 < jumps)
        --jumps; // the last entry is a filler
    offsets.resize(count + 1);
    std::size_t used = 0;
    for (unsigned i = 0; i <= count; ++i) {
        while (used < jumps && i == row[countAt - 1 - used])
            ++used;
        offsets[i] = row[last - i] + used * 256;
    }
    const std::size_t tableStart = last - count;
    for (unsigned i = 0; i <= count; ++i)
        if (offsets[i] < 1 || offsets[i] > tableStart || (i > 0 && offsets[i] < offsets[i - 1])) {
            why = "its variable columns' offsets do not fit it";
            return false;
        }
    return true;
}

} // namespace

bool CrackRow(bool jet3, const unsigned char* row, std::size_t length, bool tableHasVariableColumns,
              const std::vector<Column>& columns, std::vector<Field>& fields, std::string& why)
{
    fields.assign(columns.size(), Field{});
    const std::size_t countSize = jet3 ? 1 : 2;
    if (length < countSize + 1) {
        why = "it is too short";
        return false;
    }
    const unsigned rowColumns = jet3 ? row[0] : LittleEndian::Get16(row);
    const std::size_t maskSize = (std::size_t(rowColumns) + 7) / 8;
    if (rowColumns == 0 || countSize + maskSize > length) {
        why = "its null mask lies outside it";
        return false;
    }
    const unsigned char* mask = row + length - maskSize;
    unsigned variableCount = 0;
    static thread_local std::vector<std::size_t> offsets; // kept from row to row
    offsets.clear();
    std::size_t dataEnd = length - maskSize;
    if (tableHasVariableColumns) {
        if (!(jet3 ? VariableOffsets3(row, length, maskSize, variableCount, offsets, why)
                   : VariableOffsets4(row, length, maskSize, variableCount, offsets, why)))
            return false;
        if (variableCount > rowColumns) {
            why = "it has more variable columns than columns";
            return false;
        }
        dataEnd = offsets[variableCount];
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        Field& f = fields[i];
        if (c.number >= rowColumns)
            continue; // added after the row was written
        f.notNull = (mask[c.number / 8] >> (c.number % 8)) & 1;
        if (c.fixed) {
            f.start = countSize + c.fixedOffset;
            f.size = c.size;
            f.present = true;
            if (f.notNull && (f.start > dataEnd || f.size > dataEnd - f.start)) {
                why = "a fixed column lies outside it";
                return false;
            }
        } else if (c.varIndex < variableCount) {
            f.start = offsets[c.varIndex];
            f.size = offsets[c.varIndex + 1] - offsets[c.varIndex];
            f.present = true;
        } else {
            // The row counts the column but has no place for it: not a row older than the column.
            why = "a variable column lies beyond its offsets";
            return false;
        }
    }
    return true;
}

bool ParseLongValue(const unsigned char* field, std::size_t size, LongValue& value, std::string& why)
{
    if (size < 12) {
        why = "its long-value header is cut short";
        return false;
    }
    const std::uint32_t word = LittleEndian::Get32(field);
    value.length = word & 0x3FFFFFFFu;
    value.pageRow = LittleEndian::Get32(field + 4);
    switch (word >> 30) {
    case 2:
        value.kind = LongValue::Inline;
        if (value.length > size - 12) {
            why = "its value runs past its row";
            return false;
        }
        return true;
    case 1:
        value.kind = LongValue::SinglePage;
        return true;
    case 0:
        value.kind = LongValue::Chained;
        return true;
    default:
        why = "its long-value header has unknown flags";
        return false;
    }
}

namespace {

std::string WithPoint(std::string digits, unsigned scale, bool negative)
{
    if (digits.size() <= scale)
        digits.insert(0, scale + 1 - digits.size(), '0');
    if (scale > 0) {
        digits.insert(digits.size() - scale, 1, '.');
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    if (negative && digits != "0")
        digits.insert(0, 1, '-');
    return digits;
}

} // namespace

std::string CurrencyText(std::int64_t scaled)
{
    const bool negative = scaled < 0;
    const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    return WithPoint(std::to_string(m), 4, negative);
}

bool DecimalText(const unsigned char* p, unsigned scale, std::string& text)
{
    if (scale > 28)
        return false;
    // The magnitude as four 32-bit words, least significant first, divided by ten again and again.
    std::uint32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = LittleEndian::Get32(p + 1 + 4 * (3 - i));
    std::string digits;
    for (;;) {
        bool zero = true;
        std::uint64_t remainder = 0;
        for (int i = 3; i >= 0; --i) {
            const std::uint64_t cur = (remainder << 32) | words[i];
            words[i] = static_cast<std::uint32_t>(cur / 10);
            remainder = cur % 10;
            zero = zero && words[i] == 0;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + remainder));
        if (zero)
            break;
    }
    text = WithPoint(digits, scale, (p[0] & 0x80) != 0);
    return true;
}

std::string GuidText(const unsigned char* p)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", p[3],
                  p[2], p[1], p[0], p[5], p[4], p[7], p[6], p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
    return buffer;
}

namespace {

// The proleptic Gregorian date of a day counted from 1970-01-01 (negative before it), by Howard
// Hinnant's days-to-civil algorithm.
void CivilDate(long long daysSince1970, long long& y, long long& m, long long& d)
{
    const long long z = daysSince1970 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

} // namespace

bool DateText(double v, std::string& text)
{
    if (!std::isfinite(v) || v < -657434.0 || v >= 2958466.0) // years 100 to 9999, as Access allows
        return false;
    const double whole = std::trunc(v);
    long long seconds = std::llround(std::fabs(v - whole) * 86400.0);
    long long days = static_cast<long long>(whole);
    if (seconds >= 86400) { // rounded up to midnight: the next day, before 1899 too
        seconds -= 86400;
        days += 1;
    }
    // Day -25569 since 1970-01-01 is 1899-12-30, Access's day 0.
    long long y, m, d;
    CivilDate(days - 25569, y, m, d);
    if (y > 9999)
        return false;
    char buffer[128];
    if (seconds == 0)
        std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", y, m, d);
    else
        std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    text = buffer;
    return true;
}

namespace {

void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

constexpr std::uint32_t kReplacement = 0xFFFD;
constexpr std::uint32_t kLeftOverByte = 0x110000; // not a code unit: a byte without its pair

} // namespace

std::string Utf16Text(const unsigned char* p, std::size_t size)
{
    std::string out;
    out.reserve(size + size / 2 + 8);
    // A high surrogate waits for its low one, which may follow a switch between runs.
    std::uint32_t pending = 0;
    auto unit = [&](std::uint32_t u) {
        if (pending != 0) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((pending - 0xD800) << 10) + (u - 0xDC00));
                pending = 0;
                return;
            }
            AppendUtf8(out, kReplacement);
            pending = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            pending = u;
        else if ((u >= 0xDC00 && u <= 0xDFFF) || u == kLeftOverByte)
            AppendUtf8(out, kReplacement);
        else
            AppendUtf8(out, u);
    };
    auto twoByteRun = [&](std::size_t from, std::size_t to) {
        for (; from + 1 < to; from += 2)
            unit(LittleEndian::Get16(p + from));
        if (from < to)
            unit(kLeftOverByte);
    };
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bool oneByte = true;
        std::size_t runStart = 2;
        for (std::size_t i = 2; i <= size; ++i) {
            if (i < size && p[i] != 0)
                continue;
            if (oneByte)
                for (std::size_t k = runStart; k < i; ++k)
                    unit(p[k]);
            else
                twoByteRun(runStart, i);
            oneByte = !oneByte;
            runStart = i + 1;
        }
    } else {
        twoByteRun(0, size);
    }
    if (pending != 0)
        AppendUtf8(out, kReplacement);
    return out;
}

bool CodePageText(iconv_t toUtf8, const unsigned char* p, std::size_t size, std::string& text)
{
    text.assign(4 * size + 16, '\0');
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
    std::size_t inLeft = size;
    char* to = text.data();
    std::size_t outLeft = text.size();
    ::iconv(toUtf8, nullptr, nullptr, nullptr, nullptr); // a fresh start
    while (inLeft > 0) {
        if (::iconv(toUtf8, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if ((errno != EILSEQ && errno != EINVAL) || outLeft < 4)
            return false;
        // A byte the code page leaves undefined (or a lead byte without its trail).
        const auto byte = static_cast<unsigned char>(*in);
        std::string one;
        AppendUtf8(one, byte >= 0x80 && byte <= 0x9F ? byte : kReplacement);
        std::memcpy(to, one.data(), one.size());
        to += one.size();
        outLeft -= one.size();
        ++in;
        --inLeft;
    }
    text.resize(text.size() - outLeft);
    return true;
}

bool ExtendedDateText(const unsigned char* p, std::size_t size, std::string& text)
{
    constexpr std::size_t kDays = 19, kSeconds = 12, kTicks = 7;
    if (size < kDays + 1 + kSeconds + kTicks)
        return false;
    auto digits = [&](std::size_t at, std::size_t n, long long& v) {
        v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (p[i] < '0' || p[i] > '9' || v > 100000000000000000LL)
                return false;
            v = v * 10 + (p[i] - '0');
        }
        return true;
    };
    long long days = 0, seconds = 0, ticks = 0;
    if (!digits(0, kDays, days) || !digits(kDays + 1, kSeconds, seconds) ||
        !digits(kDays + 1 + kSeconds, kTicks, ticks) || seconds >= 86400 || days > 3652058)
        return false; // 3652058: 9999-12-31
    // Day 719162 before 1970-01-01 is 0001-01-01, this type's day 0.
    long long y, m, d;
    CivilDate(days - 719162, y, m, d);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%07lld", y, m, d, seconds / 3600,
                  seconds / 60 % 60, seconds % 60, ticks);
    text = buffer;
    return true;
}

bool CalculatedResult(const unsigned char* p, std::size_t size, std::size_t& start, std::size_t& length,
                      std::string& why)
{
    // Access ends the value with 3 more bytes; a reader needs only what lies before them.
    constexpr std::size_t kHeader = 16;
    start = kHeader + 4;
    if (size < start) {
        why = "its calculated value is cut short";
        return false;
    }
    length = LittleEndian::Get32(p + kHeader);
    if (length > size - start) {
        why = "its calculated value runs past its bytes";
        return false;
    }
    return true;
}

} // namespace RowLayout
