// The Jet 4 writer. A file is a row of 4096-byte pages:
//   page 0   the database definition page (version, and a block kept RC4-scrambled as Jet keeps it)
//   page 1   a data page whose rows are the usage maps: which pages each table owns
//   page 2   the definition of the catalog, MSysObjects: one row per user table
//   then, per table, its definition page, its data pages and the long-value pages of its long
//   memos; then the catalog's data pages; then any map pages (type 0x05) that large tables need.
// Rows fill a page from its end downwards; every number is little-endian.
#include "tools/AccessWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

constexpr std::size_t kPageSize = kAccessPageSize;
constexpr std::size_t kDataHeader = 14;          // type, 1, free space, owner, stamp, row count
constexpr std::size_t kMaxRow = kPageSize - kDataHeader - 2;
constexpr std::size_t kMaxRowsPerPage = 255;     // a row pointer keeps the row number in one byte
constexpr std::size_t kInlineLongValue = 512;    // longer memos and OLE values go to long-value pages
constexpr std::size_t kCompressibleMemo = 1024;  // characters; a longer memo is stored uncompressed
constexpr std::size_t kColumnBlock = 25;
constexpr std::size_t kColumnsStart = 63;
constexpr std::size_t kMapBits = 64 * 8;         // pages an inline (type 0) usage map covers
constexpr std::size_t kMapPageBits = (kPageSize - 4) * 8; // pages one map page (type 0x05) covers
constexpr std::size_t kMapPagePointers = 17;
constexpr std::uint32_t kCatalogPage = 2;
constexpr std::uint32_t kMapsPage = 1;

void Set16(std::string& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Set32(std::string& b, std::size_t at, std::uint32_t v)
{
    Set16(b, at, v & 0xFFFF);
    Set16(b, at + 2, v >> 16);
}

void Add16(std::string& b, std::uint32_t v)
{
    b.append(2, '\0');
    Set16(b, b.size() - 2, v);
}

void Add32(std::string& b, std::uint32_t v)
{
    b.append(4, '\0');
    Set32(b, b.size() - 4, v);
}

void Add64(std::string& b, std::uint64_t v)
{
    Add32(b, static_cast<std::uint32_t>(v));
    Add32(b, static_cast<std::uint32_t>(v >> 32));
}

std::uint32_t RowPointer(std::uint32_t page, std::size_t row) { return (page << 8) | static_cast<std::uint32_t>(row); }

// UTF-8 to UTF-16 code units; refuses malformed input.
std::u16string Utf16(const std::string& s, const std::string& what)
{
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size())
            throw AccessWriterError(what + " is not UTF-8 text");
        std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2)
                throw AccessWriterError(what + " is not UTF-8 text");
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            throw AccessWriterError(what + " is not UTF-8 text");
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += 1 + extra;
    }
    return out;
}

std::string Ucs2(const std::u16string& s)
{
    std::string out;
    for (char16_t u : s)
        Add16(out, u);
    return out;
}

// Jet 4 text: plain UCS-2, or the compressed form (FF FE, then one byte per character whose high
// byte is 0, a 0 byte switching between one-byte and two-byte characters) when that is shorter.
// A character with a low byte of 0 would read as a switch, so such text stays plain.
std::string JetText(const std::u16string& s, bool mayCompress)
{
    const bool compressible =
        mayCompress && std::none_of(s.begin(), s.end(), [](char16_t u) { return (u & 0xFF) == 0; });
    if (compressible) {
        std::string out = "\xFF\xFE";
        bool oneByte = true;
        for (char16_t u : s) {
            const bool small = u < 0x100;
            if (small != oneByte) {
                out.push_back('\0');
                oneByte = small;
            }
            if (small)
                out.push_back(static_cast<char>(u));
            else
                Add16(out, u);
        }
        if (out.size() < 2 * s.size())
            return out;
    }
    return Ucs2(s);
}

// Days since 1899-12-30 (proleptic Gregorian), for a civil date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Access's date: whole days since 1899-12-30, the time of day as a fraction. Before that day the
// days count negative while the time still counts forwards: 1899-12-29 06:00 is -1.25.
double JetDate(const AccessDate& d, const std::string& what)
{
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    if (d.year < 100 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 ||
        d.day > monthDays[d.month - 1] - (d.month == 2 && !leap ? 1 : 0) || d.hour < 0 || d.hour > 23 ||
        d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 59)
        throw AccessWriterError(what + " is not a date between the years 100 and 9999");
    const double days = static_cast<double>(DaysFromCivil(d.year, d.month, d.day) - DaysFromCivil(1899, 12, 30));
    const double time = (d.hour * 3600 + d.minute * 60 + d.second) / 86400.0;
    return days >= 0 ? days + time : days - time;
}

// How a column is laid out in the definition and in its rows.
struct ColumnPlan {
    AccessColumn column;
    std::uint8_t typeCode = 0;
    bool fixed = false;
    std::uint16_t fixedOffset = 0; // within the fixed part (after the column count)
    std::uint16_t fixedSize = 0;
    std::uint16_t varIndex = 0;
    std::uint16_t length = 0; // declared length in bytes
};

struct TablePlan {
    std::vector<ColumnPlan> columns;
    std::uint16_t fixedSize = 0;
    std::uint16_t varCount = 0;
};

TablePlan Plan(const AccessTable& t)
{
    TablePlan p;
    for (const AccessColumn& c : t.columns) {
        ColumnPlan cp;
        cp.column = c;
        switch (c.type) {
        case AccessType::Boolean: cp.typeCode = 0x01; cp.fixed = true; cp.fixedSize = 0; cp.length = 1; break;
        case AccessType::Byte: cp.typeCode = 0x02; cp.fixed = true; cp.fixedSize = 1; break;
        case AccessType::Integer: cp.typeCode = 0x03; cp.fixed = true; cp.fixedSize = 2; break;
        case AccessType::Long: cp.typeCode = 0x04; cp.fixed = true; cp.fixedSize = 4; break;
        case AccessType::Currency: cp.typeCode = 0x05; cp.fixed = true; cp.fixedSize = 8; break;
        case AccessType::Double: cp.typeCode = 0x07; cp.fixed = true; cp.fixedSize = 8; break;
        case AccessType::DateTime: cp.typeCode = 0x08; cp.fixed = true; cp.fixedSize = 8; break;
        case AccessType::Text:
            if (c.textLength < 1 || c.textLength > 255)
                throw AccessWriterError("column " + c.name + ": a Text column holds 1 to 255 characters");
            cp.typeCode = 0x0A;
            cp.length = static_cast<std::uint16_t>(2 * c.textLength);
            break;
        case AccessType::Ole: cp.typeCode = 0x0B; break;
        case AccessType::Memo: cp.typeCode = 0x0C; break;
        }
        if (cp.fixed) {
            cp.fixedOffset = p.fixedSize;
            if (cp.fixedSize)
                cp.length = cp.fixedSize;
            p.fixedSize = static_cast<std::uint16_t>(p.fixedSize + cp.fixedSize);
        } else {
            cp.varIndex = p.varCount++;
        }
        p.columns.push_back(cp);
    }
    return p;
}

// The pages of the file being built.
class Image {
public:
    Image() : pages_(3, std::string(kPageSize, '\0')) {}
    std::uint32_t Reserve()
    {
        pages_.emplace_back(kPageSize, '\0');
        return static_cast<std::uint32_t>(pages_.size() - 1);
    }
    std::string& Page(std::uint32_t n) { return pages_[n]; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(pages_.size()); }
    std::string Bytes() const
    {
        std::string out;
        out.reserve(pages_.size() * kPageSize);
        for (const std::string& p : pages_)
            out += p;
        return out;
    }

private:
    std::vector<std::string> pages_;
};

// A page of rows (data or long-value), filled from its end.
std::string RowPage(const std::string& owner, const std::vector<std::string>& rows)
{
    std::string page(kPageSize, '\0');
    page[0] = 0x01;
    page[1] = 0x01;
    page.replace(4, 4, owner);
    Set16(page, 12, static_cast<std::uint32_t>(rows.size()));
    std::size_t end = kPageSize, used = kDataHeader;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        end -= rows[i].size();
        page.replace(end, rows[i].size(), rows[i]);
        Set16(page, kDataHeader + 2 * i, static_cast<std::uint32_t>(end));
        used += rows[i].size() + 2;
    }
    Set16(page, 2, static_cast<std::uint32_t>(kPageSize - used));
    return page;
}

std::string Owner(std::uint32_t page)
{
    std::string s;
    Add32(s, page);
    return s;
}

// A memo's or OLE value's field: a 12-byte header (length with its kind in the top two bits, a
// pointer to a long-value row, a stamp), then the bytes themselves when they are stored inline.
// Longer values go to long-value pages, one row each: a single row when the value fits one, else
// a chain of rows, each starting with the pointer to the next.
std::string LongValue(const std::string& data, Image& image)
{
    if (data.size() > 0x3FFFFFFF)
        throw AccessWriterError("a memo or OLE value longer than 1 GB");
    std::string field;
    const auto length = static_cast<std::uint32_t>(data.size());
    if (data.size() <= kInlineLongValue) {
        Add32(field, length | 0x80000000u);
        Add32(field, 0);
        Add32(field, 0);
        return field + data;
    }
    if (data.size() <= kMaxRow) {
        const std::uint32_t page = image.Reserve();
        image.Page(page) = RowPage("LVAL", {data});
        Add32(field, length | 0x40000000u);
        Add32(field, RowPointer(page, 0));
        Add32(field, 0);
        return field;
    }
    const std::size_t chunk = kMaxRow - 4;
    std::vector<std::uint32_t> pages;
    for (std::size_t at = 0; at < data.size(); at += chunk)
        pages.push_back(image.Reserve());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string row;
        Add32(row, i + 1 < pages.size() ? RowPointer(pages[i + 1], 0) : 0);
        row += data.substr(i * chunk, chunk);
        image.Page(pages[i]) = RowPage("LVAL", {row});
    }
    Add32(field, length);
    Add32(field, RowPointer(pages[0], 0));
    Add32(field, 0);
    return field;
}

const char* TypeName(AccessType t)
{
    switch (t) {
    case AccessType::Byte: return "Byte";
    case AccessType::Integer: return "Integer";
    case AccessType::Long: return "Long";
    case AccessType::Currency: return "Currency";
    case AccessType::Double: return "Double";
    case AccessType::DateTime: return "Date/Time";
    case AccessType::Boolean: return "Yes/No";
    case AccessType::Text: return "Text";
    case AccessType::Memo: return "Memo";
    case AccessType::Ole: return "OLE";
    }
    return "?";
}

// One row: the column count, the fixed part, the variable part, the end of the data, the
// variable columns' offsets (last column first), their count and the null mask (bit set =
// present; a Yes/No column's value is its bit).
std::string EncodeRow(const AccessTable& t, const TablePlan& p, const std::vector<AccessValue>& row,
                      std::size_t rowNumber, Image& image)
{
    const std::size_t n = p.columns.size();
    if (row.size() != n)
        throw AccessWriterError("table " + t.name + ", row " + std::to_string(rowNumber + 1) + ": " +
                                std::to_string(row.size()) + " values for " + std::to_string(n) + " columns");
    std::string fixed(p.fixedSize, '\0');
    std::string mask((n + 7) / 8, '\0');
    std::vector<std::string> var(p.varCount);
    for (std::size_t i = 0; i < n; ++i) {
        const ColumnPlan& c = p.columns[i];
        const AccessValue& v = row[i];
        const std::string what = "table " + t.name + ", row " + std::to_string(rowNumber + 1) + ", column " +
                                 c.column.name;
        auto wrong = [&]() {
            return AccessWriterError(what + ": not a value for a " + TypeName(c.column.type) + " column");
        };
        if (std::holds_alternative<std::monostate>(v)) {
            if (c.column.type == AccessType::Boolean)
                throw AccessWriterError(what + ": a Yes/No column cannot hold NULL");
            continue;
        }
        bool present = true;
        std::string bytes;
        switch (c.column.type) {
        case AccessType::Boolean:
            if (!std::holds_alternative<bool>(v))
                throw wrong();
            present = std::get<bool>(v);
            break;
        case AccessType::Byte:
        case AccessType::Integer:
        case AccessType::Long: {
            if (!std::holds_alternative<std::int64_t>(v))
                throw wrong();
            const std::int64_t x = std::get<std::int64_t>(v);
            const std::int64_t lo = c.column.type == AccessType::Byte ? 0
                                    : c.column.type == AccessType::Integer ? -32768
                                                                           : INT32_MIN;
            const std::int64_t hi = c.column.type == AccessType::Byte ? 255
                                    : c.column.type == AccessType::Integer ? 32767
                                                                           : INT32_MAX;
            if (x < lo || x > hi)
                throw AccessWriterError(what + ": " + std::to_string(x) + " is out of range for a " +
                                        TypeName(c.column.type) + " column");
            Add32(bytes, static_cast<std::uint32_t>(x));
            bytes.resize(c.fixedSize);
            break;
        }
        case AccessType::Currency:
            if (!std::holds_alternative<AccessCurrency>(v))
                throw wrong();
            Add64(bytes, static_cast<std::uint64_t>(std::get<AccessCurrency>(v).tenThousandths));
            break;
        case AccessType::Double:
        case AccessType::DateTime: {
            double d = 0;
            if (c.column.type == AccessType::Double) {
                if (!std::holds_alternative<double>(v))
                    throw wrong();
                d = std::get<double>(v);
                if (!std::isfinite(d))
                    throw AccessWriterError(what + ": Access stores no infinity and no NaN");
            } else {
                if (!std::holds_alternative<AccessDate>(v))
                    throw wrong();
                d = JetDate(std::get<AccessDate>(v), what);
            }
            std::uint64_t raw;
            std::memcpy(&raw, &d, sizeof raw);
            Add64(bytes, raw);
            break;
        }
        case AccessType::Text:
        case AccessType::Memo: {
            if (!std::holds_alternative<std::string>(v))
                throw wrong();
            const std::u16string s = Utf16(std::get<std::string>(v), what);
            if (c.column.type == AccessType::Text) {
                if (s.size() > static_cast<std::size_t>(c.column.textLength))
                    throw AccessWriterError(what + ": longer than the column's " +
                                            std::to_string(c.column.textLength) + " characters");
                bytes = JetText(s, true);
            } else {
                bytes = LongValue(JetText(s, s.size() <= kCompressibleMemo), image);
            }
            break;
        }
        case AccessType::Ole:
            if (!std::holds_alternative<AccessBytes>(v))
                throw wrong();
            bytes = LongValue(std::get<AccessBytes>(v).bytes, image);
            break;
        }
        if (present)
            mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
        if (c.fixed)
            fixed.replace(c.fixedOffset, bytes.size(), bytes);
        else
            var[c.varIndex] = std::move(bytes);
    }
    std::string out;
    Add16(out, static_cast<std::uint32_t>(n));
    out += fixed;
    if (p.varCount > 0) {
        std::vector<std::uint32_t> offsets;
        for (const std::string& b : var) {
            offsets.push_back(static_cast<std::uint32_t>(out.size()));
            out += b;
        }
        Add16(out, static_cast<std::uint32_t>(out.size())); // end of data
        for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
            Add16(out, *it);
        Add16(out, p.varCount);
    }
    out += mask;
    if (out.size() > kMaxRow)
        throw AccessWriterError("table " + t.name + ", row " + std::to_string(rowNumber + 1) + ": " +
                                std::to_string(out.size()) + " bytes, more than a page holds");
    return out;
}

// A table's definition page: the header, the table block, a block per column, the column names.
std::string Definition(const AccessTable& t, const TablePlan& p, bool system, std::uint32_t usedMap,
                       std::uint32_t freeMap)
{
    std::string page(kColumnsStart, '\0');
    page[0] = 0x02;
    page[1] = 0x01;
    Set32(page, 16, static_cast<std::uint32_t>(t.rows.size()));
    page[40] = system ? 0x53 : 0x4E;
    Set16(page, 41, static_cast<std::uint32_t>(p.columns.size()));
    Set16(page, 43, p.varCount);
    Set16(page, 45, static_cast<std::uint32_t>(p.columns.size()));
    Set32(page, kAccessUsageMapPointer, usedMap);
    Set32(page, 59, freeMap);
    for (std::size_t i = 0; i < p.columns.size(); ++i) {
        const ColumnPlan& c = p.columns[i];
        std::string b(kColumnBlock, '\0');
        b[0] = static_cast<char>(c.typeCode);
        Set16(b, 5, static_cast<std::uint32_t>(i)); // column number
        Set16(b, 7, c.varIndex);
        Set16(b, 9, static_cast<std::uint32_t>(i)); // column id
        const bool text = c.column.type == AccessType::Text || c.column.type == AccessType::Memo;
        if (text)
            Set16(b, 11, 0x0409); // General sort order
        b[15] = static_cast<char>(c.fixed ? 0x03 : 0x02); // fixed length, updatable
        b[16] = static_cast<char>(text ? 0x01 : 0x00);   // compressed unicode
        Set16(b, 21, c.fixedOffset);
        Set16(b, 23, c.length);
        page += b;
    }
    for (const ColumnPlan& c : p.columns) {
        const std::string name = Ucs2(Utf16(c.column.name, "column name " + c.column.name));
        Add16(page, static_cast<std::uint32_t>(name.size()));
        page += name;
    }
    if (page.size() + 8 > kPageSize)
        throw AccessWriterError("table " + t.name + ": its definition does not fit one page (too many columns)");
    Set32(page, 8, static_cast<std::uint32_t>(page.size() - 8));
    Set16(page, 2, static_cast<std::uint32_t>(kPageSize - page.size() - 8));
    page.resize(kPageSize, '\0');
    return page;
}

// Writes the table's rows to data pages; returns the pages.
std::vector<std::uint32_t> WriteRows(const AccessTable& t, const TablePlan& p, std::uint32_t definitionPage,
                                     Image& image)
{
    std::vector<std::uint32_t> pages;
    std::vector<std::string> pending;
    std::size_t free = kPageSize - kDataHeader;
    auto flush = [&]() {
        const std::uint32_t page = image.Reserve();
        image.Page(page) = RowPage(Owner(definitionPage), pending);
        pages.push_back(page);
        pending.clear();
        free = kPageSize - kDataHeader;
    };
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        std::string row = EncodeRow(t, p, t.rows[r], r, image);
        if (row.size() + 2 > free || pending.size() == kMaxRowsPerPage)
            flush();
        free -= row.size() + 2;
        pending.push_back(std::move(row));
    }
    if (!pending.empty())
        flush();
    return pages;
}

// A usage map naming pages: inline (type 0: a start page and a bitmap) when they lie within its
// 512 pages, else a list of map pages (type 1), each a bitmap of 32736 pages.
std::string UsageMap(const std::vector<std::uint32_t>& pages, Image& image)
{
    std::string map;
    if (pages.empty() || pages.back() - pages.front() < kMapBits) {
        const std::uint32_t start = pages.empty() ? 0 : pages.front();
        map.push_back('\0');
        Add32(map, start);
        map.append(kMapBits / 8, '\0');
        for (std::uint32_t pg : pages)
            map[5 + (pg - start) / 8] = static_cast<char>(map[5 + (pg - start) / 8] | (1 << ((pg - start) % 8)));
        return map;
    }
    map.push_back('\x01');
    std::array<std::uint32_t, kMapPagePointers> mapPages{};
    for (std::uint32_t pg : pages) {
        const std::size_t k = pg / kMapPageBits;
        if (k >= kMapPagePointers)
            throw AccessWriterError("the file is larger than a Jet 4 file can be");
        if (!mapPages[k]) {
            mapPages[k] = image.Reserve();
            image.Page(mapPages[k])[0] = 0x05;
            image.Page(mapPages[k])[1] = 0x01;
        }
        std::string& m = image.Page(mapPages[k]);
        const std::size_t bit = pg % kMapPageBits;
        m[4 + bit / 8] = static_cast<char>(m[4 + bit / 8] | (1 << (bit % 8)));
    }
    for (std::uint32_t mp : mapPages)
        Add32(map, mp);
    return map;
}

// RC4, with which Jet scrambles a block of the definition page.
void Rc4(std::string& data, std::size_t at, std::size_t length, const std::array<unsigned char, 4>& key)
{
    std::array<unsigned char, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key.size()]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (std::size_t k = 0, i = 0, j = 0; k < length; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[at + k] = static_cast<char>(data[at + k] ^ s[(s[i] + s[j]) & 0xFF]);
    }
}

// Page 0: the engine's name, the version (1 = Jet 4), and the 128-byte block from 0x18, which Jet
// keeps RC4-scrambled with a fixed key. Inside it: the database key at 0x3E (0: pages are not
// encrypted), the code page at 0x3C, the password at 0x42 (40 bytes, under the creation date's
// mask), the sort order at 0x6E and the creation date at 0x72.
std::string DefinitionPage(const AccessFileOptions& options)
{
    std::string page(kPageSize, '\0');
    page[1] = 0x01;
    const char engine[] = "Standard Jet DB";
    page.replace(4, sizeof engine, engine, sizeof engine);
    page[0x14] = 0x01;
    Set16(page, 0x3C, 1252);
    Set32(page, 0x6E, 0x0409);
    const double created = JetDate(options.created, "creation date");
    std::uint64_t bits;
    std::memcpy(&bits, &created, sizeof bits);
    for (int i = 0; i < 8; ++i)
        page[0x72 + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    const std::u16string password = Utf16(options.password, "password");
    if (password.size() > 20)
        throw AccessWriterError("a database password has at most 20 characters");
    std::string mask(4, '\0');
    Set32(mask, 0, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::trunc(created))));
    for (std::size_t i = 0; i < 40; ++i) {
        const char16_t unit = i / 2 < password.size() ? password[i / 2] : u'\0';
        const auto byte = static_cast<unsigned char>(i % 2 ? unit >> 8 : unit & 0xFF);
        page[0x42 + i] = static_cast<char>(byte ^ static_cast<unsigned char>(mask[i % 4]));
    }
    Rc4(page, 0x18, 128, {0xC7, 0xDA, 0x39, 0x6B});
    return page;
}

std::string Folded(const std::string& name)
{
    std::string s = name;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

void CheckNames(const std::vector<AccessTable>& tables)
{
    std::vector<std::string> seen;
    for (const AccessTable& t : tables) {
        if (t.name.empty() || Utf16(t.name, "table name " + t.name).size() > 64)
            throw AccessWriterError("a table name has 1 to 64 characters: \"" + t.name + "\"");
        if (std::find(seen.begin(), seen.end(), Folded(t.name)) != seen.end() || Folded(t.name) == "msysobjects")
            throw AccessWriterError("two tables named " + t.name);
        seen.push_back(Folded(t.name));
        if (t.columns.empty() || t.columns.size() > 255)
            throw AccessWriterError("table " + t.name + ": a table has 1 to 255 columns");
        std::vector<std::string> columns;
        for (const AccessColumn& c : t.columns) {
            if (c.name.empty() || Utf16(c.name, "column name " + c.name).size() > 64)
                throw AccessWriterError("table " + t.name + ": a column name has 1 to 64 characters");
            if (std::find(columns.begin(), columns.end(), Folded(c.name)) != columns.end())
                throw AccessWriterError("table " + t.name + ": two columns named " + c.name);
            columns.push_back(Folded(c.name));
        }
    }
}

} // namespace

std::string AccessFileImage(const std::vector<AccessTable>& tables, AccessFileLayout* layout,
                            const AccessFileOptions& options)
{
    CheckNames(tables);
    Image image;
    image.Page(0) = DefinitionPage(options);

    struct Written {
        const AccessTable* table;
        TablePlan plan;
        std::uint32_t definition;
        std::vector<std::uint32_t> pages;
    };
    std::vector<Written> written;
    for (const AccessTable& t : tables) {
        Written w{&t, Plan(t), image.Reserve(), {}};
        w.pages = WriteRows(t, w.plan, w.definition, image);
        written.push_back(std::move(w));
    }

    // The catalog: the columns that readers look up by name, and a row per table.
    AccessTable catalog;
    catalog.name = "MSysObjects";
    catalog.columns = {{"Id", AccessType::Long},
                       {"Name", AccessType::Text},
                       {"Type", AccessType::Integer},
                       {"Flags", AccessType::Long},
                       {"LvProp", AccessType::Ole}};
    for (const Written& w : written)
        catalog.rows.push_back({std::int64_t{w.definition}, w.table->name, std::int64_t{1}, std::int64_t{0}, {}});
    Written cat{&catalog, Plan(catalog), kCatalogPage, {}};
    cat.pages = WriteRows(catalog, cat.plan, kCatalogPage, image);

    // The usage maps, two per table (the pages it owns; the pages with free space: none), as rows
    // of page 1.
    std::vector<std::string> maps;
    auto definition = [&](const Written& w, bool system) {
        const std::uint32_t used = RowPointer(kMapsPage, maps.size());
        maps.push_back(UsageMap(w.pages, image));
        const std::uint32_t free = RowPointer(kMapsPage, maps.size());
        maps.push_back(UsageMap({}, image));
        image.Page(w.definition) = Definition(*w.table, w.plan, system, used, free);
    };
    definition(cat, true);
    for (const Written& w : written)
        definition(w, false);
    std::size_t mapBytes = 0;
    for (const std::string& m : maps)
        mapBytes += m.size() + 2;
    if (maps.size() > kMaxRowsPerPage || mapBytes > kPageSize - kDataHeader)
        throw AccessWriterError("too many tables for one file");
    image.Page(kMapsPage) = RowPage(Owner(0), maps);
    if (layout) {
        layout->definitionPages.clear();
        for (const Written& w : written)
            layout->definitionPages.push_back(w.definition);
    }
    return image.Bytes();
}

void WriteAccessFile(const std::string& path, const std::vector<AccessTable>& tables,
                     const AccessFileOptions& options)
{
    const std::string bytes = AccessFileImage(tables, nullptr, options);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw AccessWriterError("cannot write " + path);
}

std::string TruncatedCopy(const std::string& bytes, std::size_t size) { return bytes.substr(0, size); }

std::string FlippedCopy(const std::string& bytes, const std::vector<std::size_t>& offsets)
{
    std::string out = bytes;
    for (std::size_t at : offsets)
        if (at < out.size())
            out[at] = static_cast<char>(out[at] ^ 0xFF);
    return out;
}
