// The writer. A file is a row of pages (2048 bytes in Jet 3, 4096 in Jet 4 and ACE):
//   page 0   the database definition page (version, and a block kept RC4-scrambled as Jet keeps it)
//   page 1   a data page whose rows are the usage maps: which pages each table owns
//   page 2   the definition of the catalog, MSysObjects: one row per user table
//   then, per table, its definition page, its data pages and the long-value pages of its long
//   values, then the pages of its overflow rows; then the catalog's data pages; then any map
//   pages (type 0x05) that large tables need.
// Rows fill a page from its end downwards; every number is little-endian. The formats differ in
// their page size, in where the fields of a page sit (Format below), in text (Jet 3: one byte a
// character in the file's code page; Jet 4: UCS-2) and in a row's offsets (Jet 3: one byte each,
// with a jump table for rows over 256 bytes; Jet 4: two bytes).
#include "tools/AccessWriter.h"
#include "core/AccessHeaderKey.h"
#include "core/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <type_traits>

namespace {

// Where the fields of each kind of page sit, by format.
struct Format {
    AccessVersion version;
    bool jet3;
    std::size_t pageSize;
    std::size_t dataHeader;   // a data page's header: type, 1, free space, owner, [Jet 4: stamp], row count
    std::size_t rowCountAt;   // where that row count is; the row offsets follow it
    std::size_t tdefRows;     // in a definition page: the row count
    std::size_t tdefType;     // table type; then max columns, variable columns, columns, indexes, usage maps
    std::size_t columnsStart; // the first column block
    std::size_t columnBlock;  // a column block's size
    std::size_t colNumber, colVar, colIndex, colSortOrder, colPrecision, colFlags, colFixed, colLength;
    unsigned char versionByte;
    const char* engine;
    std::size_t scrambled; // bytes of the definition page scrambled from 0x18
};

Format FormatOf(AccessVersion v)
{
    if (v == AccessVersion::Access97)
        return {v,  true, kAccess97PageSize, 10, 8, 12, 20, 43, 18, 1, 3, 5, 7, 9, 13, 14,
                16, 0x00, "Standard Jet DB", 126};
    const unsigned char versionByte = v == AccessVersion::Access2000 ? 0x01
        : v == AccessVersion::Access2007                             ? 0x02
        : v == AccessVersion::Access2010                             ? 0x03
                                                                     : 0x05;
    return {v,
            false,
            kAccessPageSize,
            14,
            12,
            16,
            40,
            63,
            25,
            5,
            7,
            9,
            11,
            11,
            15,
            21,
            23,
            versionByte,
            v == AccessVersion::Access2000 ? "Standard Jet DB" : "Standard ACE DB",
            128};
}

constexpr std::size_t kMaxRowsPerPage = 255;    // a row pointer keeps the row number in one byte
constexpr std::size_t kCompressibleMemo = 1024; // characters; a longer memo is stored uncompressed
constexpr std::size_t kMapBits = 64 * 8;        // pages an inline (type 0) usage map covers
constexpr std::size_t kMapPagePointers = 17;
constexpr std::uint32_t kCatalogPage = 2;
constexpr std::uint32_t kMapsPage = 1;
constexpr std::uint32_t kDeletedRow = 0x8000;
constexpr std::uint32_t kOverflowRow = 0x4000;
constexpr std::uint32_t kReclaimedRow = 0xC000;
constexpr std::uint32_t kRowOffsetMask = 0x1FFF;
// A calculated value is wrapped: 16 bytes, the result's length (4 bytes), the result, 3 bytes.
// Access declares a calculated column of a fixed-size type 39 bytes long.
constexpr std::size_t kCalculatedHeader = 16;
constexpr std::uint16_t kCalculatedExtra = 23;
constexpr std::uint16_t kCalculatedFixedLength = 39;
// Date/Time Extended: 42 bytes of ASCII, the days since 0001-01-01 (19 digits), ':', the seconds
// of the day (12 digits) and the 100-nanosecond ticks (7 digits); the rest is NUL.
constexpr std::uint16_t kExtendedDateSize = 42;

std::uint32_t RowPointer(std::uint32_t page, std::size_t row)
{
    return (page << 8) | static_cast<std::uint32_t>(row);
}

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
        LittleEndian::Append16(out, u);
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
                LittleEndian::Append16(out, u);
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
        d.day > monthDays[d.month - 1] - (d.month == 2 && !leap ? 1 : 0) || d.hour < 0 || d.hour > 23 || d.minute < 0 ||
        d.minute > 59 || d.second < 0 || d.second > 59)
        throw AccessWriterError(what + " is not a date between the years 100 and 9999");
    const double days = static_cast<double>(DaysFromCivil(d.year, d.month, d.day) - DaysFromCivil(1899, 12, 30));
    const double time = (d.hour * 3600 + d.minute * 60 + d.second) / 86400.0;
    return days >= 0 ? days + time : days - time;
}

// The iconv name of an Access 97 code page; null for one the writer does not write.
const char* CodePageName(int codePage)
{
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 852:
        return "IBM852";
    case 866:
        return "IBM866";
    case 874:
        return "WINDOWS-874";
    case 1250:
        return "WINDOWS-1250";
    case 1251:
        return "WINDOWS-1251";
    case 1252:
        return "WINDOWS-1252";
    case 1253:
        return "WINDOWS-1253";
    case 1254:
        return "WINDOWS-1254";
    case 1255:
        return "WINDOWS-1255";
    case 1256:
        return "WINDOWS-1256";
    case 1257:
        return "WINDOWS-1257";
    case 1258:
        return "WINDOWS-1258";
    default:
        return nullptr;
    }
}

// Whether the code page leaves byte b undefined.
bool UndefinedByte(int codePage, unsigned char b)
{
    iconv_t cd = iconv_open("UTF-8", CodePageName(codePage));
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char in[1] = {static_cast<char>(b)};
    char out[8];
    char* from = in;
    char* to = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    const std::size_t r = iconv(cd, &from, &inLeft, &to, &outLeft);
    iconv_close(cd);
    return r == static_cast<std::size_t>(-1);
}

// UTF-8 text in a single-byte code page; refuses a character the code page lacks. A C1 control
// (U+0080 to U+009F) whose byte the code page leaves undefined is that byte, as Windows maps it.
std::string CodePageText(const std::string& utf8, int codePage, const std::string& what)
{
    Utf16(utf8, what); // refuses malformed UTF-8
    iconv_t cd = iconv_open(CodePageName(codePage), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw AccessWriterError("no conversion to code page " + std::to_string(codePage));
    std::string out(utf8.size(), '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    for (;;) {
        const std::size_t r = iconv(cd, &in, &inLeft, &to, &outLeft);
        const int error = errno;
        if (r == 0)
            break;
        const auto lead = static_cast<unsigned char>(in[0]);
        const auto next = inLeft >= 2 ? static_cast<unsigned char>(in[1]) : 0;
        if (r == static_cast<std::size_t>(-1) && error == EILSEQ && lead == 0xC2 && next >= 0x80 && next <= 0x9F &&
            UndefinedByte(codePage, next) && outLeft > 0) {
            *to++ = static_cast<char>(next);
            --outLeft;
            in += 2;
            inLeft -= 2;
            continue;
        }
        iconv_close(cd);
        throw AccessWriterError(what + ": " +
                                (error == EILSEQ || r != static_cast<std::size_t>(-1) // r > 0: replaced, not converted
                                     ? "a character code page " + std::to_string(codePage) + " lacks"
                                     : std::string("cannot convert to the code page")));
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Text as the format stores it, and its length in characters. Jet 3: bytes of the code page.
// Jet 4: compressed or plain UCS-2.
struct StoredText {
    std::string bytes;
    std::size_t characters = 0;
};

StoredText EncodeText(const Format& f, int codePage, const std::string& utf8, bool mayCompress, const std::string& what)
{
    if (f.jet3) {
        StoredText t{CodePageText(utf8, codePage, what), 0};
        t.characters = t.bytes.size();
        return t;
    }
    const std::u16string s = Utf16(utf8, what);
    return {JetText(s, mayCompress && s.size() <= kCompressibleMemo), s.size()};
}

// A name in a definition page: Jet 3 a length byte and the code page's bytes, Jet 4 a 2-byte
// length and UCS-2.
std::string EncodedName(const Format& f, int codePage, const std::string& name)
{
    std::string out;
    if (f.jet3) {
        const std::string bytes = CodePageText(name, codePage, "name " + name);
        out.push_back(static_cast<char>(bytes.size()));
        return out + bytes;
    }
    const std::string bytes = Ucs2(Utf16(name, "name " + name));
    LittleEndian::Append16(out, static_cast<std::uint32_t>(bytes.size()));
    return out + bytes;
}

// A Decimal's 17 bytes: a sign byte (0x80: negative), then the unscaled value as a 128-bit number
// in four 32-bit little-endian words, the most significant word first.
std::string DecimalBytes(const std::string& text, int precision, int scale, const std::string& what)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    i += negative;
    std::string digits;
    int fraction = -1;
    for (; i < text.size(); ++i) {
        if (text[i] == '.' && fraction < 0) {
            fraction = 0;
        } else if (text[i] >= '0' && text[i] <= '9') {
            digits.push_back(text[i]);
            if (fraction >= 0)
                ++fraction;
        } else {
            throw AccessWriterError(what + ": \"" + text + "\" is not a decimal number");
        }
    }
    if (digits.empty() || fraction == 0)
        throw AccessWriterError(what + ": \"" + text + "\" is not a decimal number");
    fraction = std::max(fraction, 0);
    if (fraction > scale)
        throw AccessWriterError(what + ": " + text + " has more than the column's " + std::to_string(scale) +
                                " digits after the point");
    digits.append(static_cast<std::size_t>(scale - fraction), '0');
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() > static_cast<std::size_t>(precision))
        throw AccessWriterError(what + ": " + text + " has more than the column's " + std::to_string(precision) +
                                " digits");
    unsigned __int128 v = 0;
    for (char d : digits)
        v = v * 10 + static_cast<unsigned>(d - '0');
    std::string out(1, negative && v != 0 ? '\x80' : '\0');
    for (int word = 3; word >= 0; --word)
        LittleEndian::Append32(out, static_cast<std::uint32_t>(v >> (32 * word)));
    return out;
}

// A GUID's 16 bytes from its text: the first three groups little-endian, the rest as written.
std::string GuidBytes(const std::string& text, const std::string& what)
{
    std::string hex;
    const bool braced = text.size() == 38 && text.front() == '{' && text.back() == '}';
    const std::string inner = braced ? text.substr(1, 36) : text;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (inner.size() != 36 || dash != (inner[i] == '-') ||
            (!dash && !std::isxdigit(static_cast<unsigned char>(inner[i]))))
            throw AccessWriterError(what + ": \"" + text + "\" is not a GUID");
        if (!dash)
            hex.push_back(inner[i]);
    }
    if (hex.size() != 32)
        throw AccessWriterError(what + ": \"" + text + "\" is not a GUID");
    std::string b(16, '\0');
    for (std::size_t k = 0; k < 16; ++k)
        b[k] = static_cast<char>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
    std::reverse(b.begin(), b.begin() + 4);
    std::reverse(b.begin() + 4, b.begin() + 6);
    std::reverse(b.begin() + 6, b.begin() + 8);
    return b;
}

// How a column is laid out in the definition and in its rows. Numbers count every column, the
// dropped ones included: a row keeps the places of a dropped column.
struct ColumnPlan {
    AccessColumn column;
    std::uint8_t typeCode = 0;
    bool fixed = false;
    std::uint16_t number = 0;      // in the null mask
    std::uint16_t fixedOffset = 0; // within the fixed part (after the column count)
    std::uint16_t fixedSize = 0;
    std::uint16_t varIndex = 0;
    std::uint16_t length = 0; // declared length in bytes
};

struct TablePlan {
    std::vector<ColumnPlan> columns; // all, in the order given
    std::uint16_t fixedSize = 0;
    std::uint16_t varCount = 0;
};

const char* TypeName(AccessType t)
{
    switch (t) {
    case AccessType::Byte:
        return "Byte";
    case AccessType::Integer:
        return "Integer";
    case AccessType::Long:
        return "Long";
    case AccessType::Currency:
        return "Currency";
    case AccessType::Single:
        return "Single";
    case AccessType::Double:
        return "Double";
    case AccessType::DateTime:
        return "Date/Time";
    case AccessType::Boolean:
        return "Yes/No";
    case AccessType::Text:
        return "Text";
    case AccessType::Memo:
        return "Memo";
    case AccessType::Ole:
        return "OLE";
    case AccessType::Decimal:
        return "Decimal";
    case AccessType::Guid:
        return "Replication ID";
    case AccessType::BigInt:
        return "Large Number";
    case AccessType::Binary:
        return "Binary";
    case AccessType::DateTimeExtended:
        return "Date/Time Extended";
    case AccessType::Raw:
        return "raw";
    }
    return "?";
}

// Refuses a column the format cannot have, or one declared outside its type's bounds.
void CheckColumn(const Format& f, const AccessColumn& c, const std::string& what)
{
    switch (c.type) {
    case AccessType::Decimal:
        if (f.jet3)
            throw AccessWriterError(what + ": Access 97 files have no Decimal columns");
        if (c.precision < 1 || c.precision > 28 || c.scale < 0 || c.scale > c.precision)
            throw AccessWriterError(what + ": a Decimal has a precision of 1 to 28 and a scale of 0 to it");
        break;
    case AccessType::BigInt:
        if (f.version != AccessVersion::Access2016)
            throw AccessWriterError(what + ": Large Number columns need an Access 2016 file");
        break;
    case AccessType::Text:
    case AccessType::Binary:
        if (c.textLength < 1 || c.textLength > 255)
            throw AccessWriterError(what + ": a " + TypeName(c.type) + " column holds 1 to 255 " +
                                    (c.type == AccessType::Text ? "characters" : "bytes"));
        break;
    case AccessType::DateTimeExtended:
        if (f.version != AccessVersion::Access2016)
            throw AccessWriterError(what + ": Date/Time Extended columns need an Access 2016 file");
        break;
    case AccessType::Raw:
        if (c.rawType < 0 || c.rawType > 255 || c.textLength < 1 || c.textLength > 255)
            throw AccessWriterError(what + ": a raw column has a type code of 0 to 255 and 1 to 255 bytes");
        break;
    default:
        break;
    }
    if (c.fixedText && c.type != AccessType::Text)
        throw AccessWriterError(what + ": only Text columns are fixed-length text");
    if (c.calculated) {
        static const AccessType results[] = {AccessType::Text,    AccessType::Memo,     AccessType::Byte,
                                             AccessType::Integer, AccessType::Long,     AccessType::Single,
                                             AccessType::Double,  AccessType::Currency, AccessType::DateTime,
                                             AccessType::Boolean, AccessType::Guid};
        if (f.version == AccessVersion::Access97 || f.version == AccessVersion::Access2000 ||
            f.version == AccessVersion::Access2007)
            throw AccessWriterError(what + ": calculated columns need an Access 2010 file or later");
        if (c.fixedText || std::find(std::begin(results), std::end(results), c.type) == std::end(results))
            throw AccessWriterError(what + ": no calculated column of this type");
    }
}

// A checked column's type code, and whether it takes a place of its own size in the fixed part
// or one in the variable part, with its declared length.
ColumnPlan ColumnStorage(const Format& f, const AccessColumn& c)
{
    ColumnPlan cp;
    cp.column = c;
    auto fixed = [&](std::uint8_t code, std::uint16_t size) {
        cp.typeCode = code;
        cp.fixed = true;
        cp.fixedSize = size;
        cp.length = size;
    };
    switch (c.type) {
    case AccessType::Boolean:
        fixed(0x01, 0);
        cp.length = 1;
        break;
    case AccessType::Byte:
        fixed(0x02, 1);
        break;
    case AccessType::Integer:
        fixed(0x03, 2);
        break;
    case AccessType::Long:
        fixed(0x04, 4);
        break;
    case AccessType::Currency:
        fixed(0x05, 8);
        break;
    case AccessType::Single:
        fixed(0x06, 4);
        break;
    case AccessType::Double:
        fixed(0x07, 8);
        break;
    case AccessType::DateTime:
        fixed(0x08, 8);
        break;
    case AccessType::Guid:
        fixed(0x0F, 16);
        break;
    case AccessType::Decimal:
        fixed(0x10, 17);
        break;
    case AccessType::BigInt:
        fixed(0x13, 8);
        break;
    case AccessType::Text:
    case AccessType::Binary:
        cp.typeCode = c.type == AccessType::Text ? 0x0A : 0x09;
        cp.length = static_cast<std::uint16_t>(c.type == AccessType::Text && !f.jet3 ? 2 * c.textLength : c.textLength);
        if (c.fixedText && c.type == AccessType::Text)
            fixed(0x0A, cp.length);
        break;
    case AccessType::DateTimeExtended:
        fixed(0x14, kExtendedDateSize);
        break;
    case AccessType::Ole:
        cp.typeCode = 0x0B;
        break;
    case AccessType::Memo:
        cp.typeCode = 0x0C;
        break;
    case AccessType::Raw:
        if (c.rawFixed) {
            fixed(static_cast<std::uint8_t>(c.rawType), static_cast<std::uint16_t>(c.textLength));
        } else {
            cp.typeCode = static_cast<std::uint8_t>(c.rawType);
            cp.length = static_cast<std::uint16_t>(c.textLength);
        }
        break;
    }
    if (c.calculated) {
        // Stored in the variable part, its declared length taking the wrapper's bytes too.
        cp.fixed = false;
        cp.length = static_cast<std::uint16_t>(c.type == AccessType::Text       ? cp.length + kCalculatedExtra
                                                   : c.type == AccessType::Memo ? 0
                                                                                : kCalculatedFixedLength);
    }
    return cp;
}

TablePlan Plan(const Format& f, const AccessTable& t)
{
    TablePlan p;
    for (const AccessColumn& c : t.columns) {
        CheckColumn(f, c, "table " + t.name + ", column " + c.name);
        ColumnPlan cp = ColumnStorage(f, c);
        cp.number = static_cast<std::uint16_t>(p.columns.size());
        if (cp.fixed) {
            cp.fixedOffset = p.fixedSize;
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
    explicit Image(std::size_t pageSize) : pageSize_(pageSize), pages_(3, std::string(pageSize, '\0')) {}
    std::uint32_t Reserve()
    {
        pages_.emplace_back(pageSize_, '\0');
        return static_cast<std::uint32_t>(pages_.size() - 1);
    }
    std::string& Page(std::uint32_t n) { return pages_[n]; }
    std::string Bytes() const
    {
        std::string out;
        out.reserve(pages_.size() * pageSize_);
        for (const std::string& p : pages_)
            out += p;
        return out;
    }

private:
    std::size_t pageSize_;
    std::vector<std::string> pages_;
};

// What the encoding of a table writes besides its rows, and where.
struct Context {
    Format format;
    const AccessFileOptions& options;
    Image& image;
    AccessTableLayout* layout; // where the table's long-value pages are noted
};

// A row on a page, with the flags of its row-offset entry.
struct PageRow {
    std::string bytes;
    std::uint32_t flags = 0;
};

// A page of rows (data or long-value), filled from its end.
std::string RowPage(const Format& f, const std::string& owner, const std::vector<PageRow>& rows)
{
    std::string page(f.pageSize, '\0');
    page[0] = 0x01;
    page[1] = 0x01;
    page.replace(4, 4, owner);
    LittleEndian::Put16(page, f.rowCountAt, static_cast<std::uint32_t>(rows.size()));
    std::size_t end = f.pageSize, used = f.dataHeader;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        end -= rows[i].bytes.size();
        page.replace(end, rows[i].bytes.size(), rows[i].bytes);
        LittleEndian::Put16(page, f.dataHeader + 2 * i, static_cast<std::uint32_t>(end) | rows[i].flags);
        used += rows[i].bytes.size() + 2;
    }
    LittleEndian::Put16(page, 2, static_cast<std::uint32_t>(f.pageSize - used));
    return page;
}

std::string Owner(std::uint32_t page)
{
    std::string s;
    LittleEndian::Append32(s, page);
    return s;
}

// A memo's or OLE value's field: a 12-byte header (length with its kind in the top two bits, a
// pointer to a long-value row, a stamp), then the bytes themselves when they are stored inline.
// Longer values go to long-value pages, one row each: a single row when the value fits one, else
// a chain of rows, each starting with the pointer to the next.
std::string LongValue(const std::string& data, Context& cx)
{
    if (data.size() > 0x3FFFFFFF)
        throw AccessWriterError("a memo or OLE value longer than 1 GB");
    const Format& f = cx.format;
    const std::size_t pageRoom = f.pageSize - f.dataHeader - 2;
    const std::size_t chunk =
        cx.options.longValues.chunk ? std::min(cx.options.longValues.chunk, pageRoom - 4) : pageRoom - 4;
    std::string field;
    const auto length = static_cast<std::uint32_t>(data.size());
    auto lvalPage = [&](const std::string& row) {
        const std::uint32_t page = cx.image.Reserve();
        cx.image.Page(page) = RowPage(f, "LVAL", {{row}});
        if (cx.layout)
            cx.layout->longValuePages.push_back(page);
        return page;
    };
    if (data.size() <= cx.options.longValues.inlineLimit) {
        LittleEndian::Append32(field, length | 0x80000000u);
        LittleEndian::Append32(field, 0);
        LittleEndian::Append32(field, 0);
        return field + data;
    }
    if (data.size() <= pageRoom && (!cx.options.longValues.chunk || data.size() <= cx.options.longValues.chunk)) {
        LittleEndian::Append32(field, length | 0x40000000u);
        LittleEndian::Append32(field, RowPointer(lvalPage(data), 0));
        LittleEndian::Append32(field, 0);
        return field;
    }
    // The chain is written from its end, so each row knows the next one's place.
    std::uint32_t next = 0;
    const std::size_t pieces = (data.size() + chunk - 1) / chunk;
    std::vector<std::uint32_t> pages;
    for (std::size_t k = pieces; k-- > 0;) {
        std::string row;
        LittleEndian::Append32(row, next);
        row += data.substr(k * chunk, chunk);
        next = RowPointer(lvalPage(row), 0);
    }
    if (cx.layout) // written from the end: put them in the chain's order
        std::reverse(cx.layout->longValuePages.end() - static_cast<std::ptrdiff_t>(pieces),
                     cx.layout->longValuePages.end());
    LittleEndian::Append32(field, length);
    LittleEndian::Append32(field, next);
    LittleEndian::Append32(field, 0);
    return field;
}

// One value's bytes, and whether its bit in the null mask is set (a Yes/No column's value is its
// bit). NULL has neither.
struct EncodedValue {
    std::string bytes;
    bool present = true;
};

// A Byte, Integer or Long in its 1, 2 or 4 bytes; refuses a number out of the type's range.
std::string WholeNumberBytes(const ColumnPlan& c, std::int64_t x, const std::string& what)
{
    const AccessType t = c.column.type;
    const std::int64_t lo = t == AccessType::Byte ? 0 : t == AccessType::Integer ? -32768 : INT32_MIN;
    const std::int64_t hi = t == AccessType::Byte ? 255 : t == AccessType::Integer ? 32767 : INT32_MAX;
    if (x < lo || x > hi)
        throw AccessWriterError(what + ": " + std::to_string(x) + " is out of range for a " + TypeName(t) + " column");
    std::string bytes;
    LittleEndian::Append32(bytes, static_cast<std::uint32_t>(x));
    bytes.resize(c.fixedSize);
    return bytes;
}

// A Single (4 bytes) or a Double or Date/Time (8 bytes), IEEE; refuses infinities and NaN.
std::string FloatBytes(bool single, double d, const std::string& what)
{
    if (!std::isfinite(d))
        throw AccessWriterError(what + ": Access stores no infinity and no NaN");
    std::string bytes;
    if (single) {
        const auto s = static_cast<float>(d);
        if (!std::isfinite(s))
            throw AccessWriterError(what + ": out of range for a Single column");
        std::uint32_t raw;
        std::memcpy(&raw, &s, sizeof raw);
        LittleEndian::Append32(bytes, raw);
    } else {
        std::uint64_t raw;
        std::memcpy(&raw, &d, sizeof raw);
        LittleEndian::Append64(bytes, raw);
    }
    return bytes;
}

// A calculated column's stored result: 16 bytes, the result's length, the result, 3 bytes.
std::string Wrapped(const std::string& result)
{
    std::string out(kCalculatedHeader, '\0');
    LittleEndian::Append32(out, static_cast<std::uint32_t>(result.size()));
    out += result;
    out.append(kCalculatedExtra - kCalculatedHeader - 4, '\0');
    return out;
}

// A Date/Time Extended's 42 bytes of ASCII digits.
std::string ExtendedDateBytes(const AccessExtendedDate& x, const std::string& what)
{
    const AccessDate& d = x.date;
    AccessDate check = d; // JetDate checks the rest, in a year as leap as this one; the years here run from 1
    check.year = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0 ? 2000 : 2001;
    JetDate(check, what);
    if (d.year < 1 || d.year > 9999 || x.ticks > 9999999)
        throw AccessWriterError(what + " is not a Date/Time Extended between the years 1 and 9999");
    const std::int64_t days = DaysFromCivil(d.year, d.month, d.day) - DaysFromCivil(1, 1, 1);
    char text[64];
    std::snprintf(text, sizeof text, "%019lld:%012d%07u", static_cast<long long>(days),
                  d.hour * 3600 + d.minute * 60 + d.second, static_cast<unsigned>(x.ticks));
    std::string out(text);
    out.resize(kExtendedDateSize, '\0');
    return out;
}

// A Text or Memo value as stored: Jet 3 in the code page, later formats UTF-16 (compressed where
// allowed and shorter). Fixed-length text is padded with spaces to `pad` characters and never
// compressed.
StoredText TextValue(const Format& f, int codePage, const AccessValue& v, bool mayCompress, std::size_t pad,
                     const std::string& what)
{
    if (f.jet3) {
        if (!std::holds_alternative<std::string>(v))
            throw AccessWriterError(what + ": not a value for a text column of an Access 97 file (UTF-8 text)");
        StoredText t = EncodeText(f, codePage, std::get<std::string>(v), false, what);
        if (t.characters < pad) {
            t.bytes.append(pad - t.characters, ' ');
            t.characters = pad;
        }
        return t;
    }
    std::u16string s;
    if (std::holds_alternative<std::u16string>(v))
        s = std::get<std::u16string>(v);
    else if (std::holds_alternative<std::string>(v))
        s = Utf16(std::get<std::string>(v), what);
    else
        throw AccessWriterError(what + ": not a value for a text column");
    const std::size_t characters = s.size();
    if (pad > 0) {
        if (s.size() < pad)
            s.append(pad - s.size(), u' ');
        return {Ucs2(s), std::max(characters, pad)};
    }
    return {JetText(s, mayCompress && s.size() <= kCompressibleMemo), characters};
}

AccessWriterError NotAValueFor(const ColumnPlan& c, const std::string& what)
{
    return AccessWriterError(what + ": not a value for a " + TypeName(c.column.type) + " column");
}

// The value as a T, or the error that it is not a value for the column.
template <class T> const T& Need(const ColumnPlan& c, const AccessValue& v, const std::string& what)
{
    if (!std::holds_alternative<T>(v))
        throw NotAValueFor(c, what);
    return std::get<T>(v);
}

// The stored bytes of a value that is neither NULL, nor a Yes/No, nor a Memo, before a calculated
// column's wrapper.
std::string StoredBytes(const ColumnPlan& c, const AccessValue& v, const std::string& what, Context& cx)
{
    std::string bytes;
    switch (c.column.type) {
    case AccessType::Byte:
    case AccessType::Integer:
    case AccessType::Long:
        return WholeNumberBytes(c, Need<std::int64_t>(c, v, what), what);
    case AccessType::BigInt:
        LittleEndian::Append64(bytes, static_cast<std::uint64_t>(Need<std::int64_t>(c, v, what)));
        return bytes;
    case AccessType::Currency:
        LittleEndian::Append64(bytes, static_cast<std::uint64_t>(Need<AccessCurrency>(c, v, what).tenThousandths));
        return bytes;
    case AccessType::Single:
    case AccessType::Double:
        return FloatBytes(c.column.type == AccessType::Single, Need<double>(c, v, what), what);
    case AccessType::DateTime:
        return FloatBytes(false,
                          std::holds_alternative<AccessDays>(v) ? std::get<AccessDays>(v).days
                                                                : JetDate(Need<AccessDate>(c, v, what), what),
                          what);
    case AccessType::Text: {
        const StoredText s = TextValue(cx.format, cx.options.codePage, v, true,
                                       c.column.fixedText ? static_cast<std::size_t>(c.column.textLength) : 0, what);
        if (s.characters > static_cast<std::size_t>(c.column.textLength))
            throw AccessWriterError(what + ": longer than the column's " + std::to_string(c.column.textLength) +
                                    " characters");
        return s.bytes;
    }
    case AccessType::DateTimeExtended:
        return ExtendedDateBytes(Need<AccessExtendedDate>(c, v, what), what);
    case AccessType::Ole:
        return LongValue(Need<AccessBytes>(c, v, what).bytes, cx);
    case AccessType::Binary:
        bytes = Need<AccessBytes>(c, v, what).bytes;
        if (bytes.size() > static_cast<std::size_t>(c.column.textLength))
            throw AccessWriterError(what + ": longer than the column's " + std::to_string(c.column.textLength) +
                                    " bytes");
        return bytes;
    case AccessType::Raw:
        bytes = Need<AccessBytes>(c, v, what).bytes;
        if (c.fixed ? bytes.size() != c.fixedSize : bytes.size() > c.length)
            throw AccessWriterError(what + ": " + std::to_string(bytes.size()) + " bytes for a raw column of " +
                                    std::to_string(c.column.textLength));
        return bytes;
    case AccessType::Decimal:
        return DecimalBytes(Need<AccessDecimal>(c, v, what).text, c.column.precision, c.column.scale, what);
    case AccessType::Guid:
        return GuidBytes(Need<AccessGuid>(c, v, what).text, what);
    case AccessType::Boolean:
    case AccessType::Memo:
        break;
    }
    return bytes;
}

EncodedValue EncodeValue(const ColumnPlan& c, const AccessValue& v, const std::string& what, Context& cx)
{
    if (std::holds_alternative<std::monostate>(v)) {
        if (c.column.type == AccessType::Boolean && !c.column.calculated)
            throw AccessWriterError(what + ": a Yes/No column cannot hold NULL");
        return {"", false};
    }
    const bool text = c.column.type == AccessType::Text || c.column.type == AccessType::Memo;
    if (text && !std::holds_alternative<std::string>(v) &&
        !(std::holds_alternative<std::u16string>(v) && !cx.format.jet3)) // Access 97: UTF-8 text alone
        throw NotAValueFor(c, what);
    if (c.column.type == AccessType::Boolean) {
        // A calculated Yes/No is a wrapped byte (0xFF: Yes), its null-mask bit its presence; a plain
        // one is its null-mask bit alone.
        const bool yes = Need<bool>(c, v, what);
        return c.column.calculated ? EncodedValue{Wrapped(std::string(1, yes ? '\xFF' : '\0')), true}
                                   : EncodedValue{"", yes};
    }
    if (c.column.type == AccessType::Memo) {
        const std::string memo = TextValue(cx.format, cx.options.codePage, v, true, 0, what).bytes;
        return {LongValue(c.column.calculated ? Wrapped(memo) : memo, cx), true};
    }
    const std::string bytes = StoredBytes(c, v, what, cx);
    return {c.column.calculated ? Wrapped(bytes) : bytes, true};
}

// Jet 3 keeps a row's variable-column offsets in one byte each; a row over 256 bytes adds a jump
// table: entry k names the first offset (the end of the data counting as the last) at 256 * (k+1)
// or beyond, stored from the byte before the variable-column count backwards. Its size follows
// from the row's length, so a row may carry one unused entry (0xFF).
std::string Jet3OffsetTable(const std::vector<std::uint32_t>& offsets, std::size_t before, std::size_t after,
                            const std::string& what)
{
    // offsets: each variable column's, then the end of the data. before: the bytes before the
    // table (the end of the data); after: the count byte and the null mask.
    const std::size_t table = offsets.size();
    std::size_t jumps = 0;
    while (jumps != (before + table + jumps + after - 1) / 256)
        jumps = (before + table + jumps + after - 1) / 256;
    const std::size_t used = offsets.back() / 256;
    if (used + 1 < jumps)
        throw AccessWriterError(what + ": too many variable columns for an Access 97 row this long");
    std::string out;
    for (std::size_t i = offsets.size(); i-- > 0;)
        out.push_back(static_cast<char>(offsets[i] & 0xFF));
    std::string jumpBytes(jumps, '\xFF');
    for (std::size_t k = 0; k < jumps; ++k)
        for (std::size_t i = 0; i < offsets.size(); ++i)
            if (offsets[i] >= 256 * (k + 1)) {
                jumpBytes[jumps - 1 - k] = static_cast<char>(i);
                break;
            }
    return out + jumpBytes;
}

// A row's bytes from its parts: the column count, the fixed part, the variable part, the end of
// the data, the variable columns' offsets (last column first), their count and the null mask.
std::string AssembleRow(const Format& f, std::size_t columns, const std::string& fixed,
                        const std::vector<std::string>& var, bool hasVarTable, const std::string& mask,
                        const std::string& what)
{
    std::string out;
    if (f.jet3)
        out.push_back(static_cast<char>(columns));
    else
        LittleEndian::Append16(out, static_cast<std::uint32_t>(columns));
    out += fixed;
    if (hasVarTable) {
        std::vector<std::uint32_t> offsets;
        for (const std::string& b : var) {
            offsets.push_back(static_cast<std::uint32_t>(out.size()));
            out += b;
        }
        offsets.push_back(static_cast<std::uint32_t>(out.size())); // the end of the data
        if (f.jet3) {
            out += Jet3OffsetTable(offsets, out.size(), 1 + mask.size(), what);
            out.push_back(static_cast<char>(var.size()));
        } else {
            for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
                LittleEndian::Append16(out, *it);
            LittleEndian::Append16(out, static_cast<std::uint32_t>(var.size()));
        }
    }
    return out + mask;
}

// One row. It holds the first `stored` columns (fewer than all when it was written before the
// last ones were added), the dropped ones included.
std::string EncodeRow(const AccessTable& t, const TablePlan& p, const std::vector<AccessValue>& row,
                      std::size_t rowNumber, Context& cx)
{
    const std::size_t n = p.columns.size();
    const std::string where = "table " + t.name + ", row " + std::to_string(rowNumber + 1);
    if (row.size() > n || row.size() + t.addedColumns < n || row.empty())
        throw AccessWriterError(where + ": " + std::to_string(row.size()) + " values for " + std::to_string(n) +
                                " columns");
    const std::size_t stored = row.size();
    std::uint16_t fixedSize = 0;
    std::uint16_t varCount = 0;
    for (std::size_t i = 0; i < stored; ++i) {
        const ColumnPlan& c = p.columns[i];
        if (c.fixed)
            fixedSize = static_cast<std::uint16_t>(c.fixedOffset + c.fixedSize);
        else
            varCount = static_cast<std::uint16_t>(c.varIndex + 1);
    }
    std::string fixed(fixedSize, '\0');
    std::string mask((stored + 7) / 8, '\0');
    std::vector<std::string> var(varCount);
    for (std::size_t i = 0; i < stored; ++i) {
        const ColumnPlan& c = p.columns[i];
        EncodedValue e = EncodeValue(c, row[i], where + ", column " + c.column.name, cx);
        if (e.present)
            mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
        if (c.fixed)
            fixed.replace(c.fixedOffset, e.bytes.size(), e.bytes);
        else
            var[c.varIndex] = std::move(e.bytes);
    }
    const Format& f = cx.format;
    std::string out = AssembleRow(f, stored, fixed, var, p.varCount > 0, mask, where);
    if (out.size() > f.pageSize - f.dataHeader - 2)
        throw AccessWriterError(where + ": " + std::to_string(out.size()) + " bytes, more than a page holds");
    return out;
}

// A table's definition page: the header, the table block, a block per column, the column names.
// A dropped column keeps its number, offsets and place in the rows, but has no block and no name.
std::string Definition(const Format& f, int codePage, const AccessTable& t, const TablePlan& p, bool system,
                       std::uint32_t usedMap, std::uint32_t freeMap, std::size_t rowCount)
{
    std::size_t live = 0, liveVar = 0;
    for (const ColumnPlan& c : p.columns)
        if (!c.column.dropped) {
            ++live;
            liveVar += !c.fixed;
        }
    std::string page(f.columnsStart, '\0');
    page[0] = 0x02;
    page[1] = 0x01;
    if (f.jet3) {
        page[2] = 'V';
        page[3] = 'C';
    }
    LittleEndian::Put32(page, f.tdefRows, static_cast<std::uint32_t>(rowCount));
    page[f.tdefType] = system ? 0x53 : 0x4E;
    LittleEndian::Put16(page, f.tdefType + 1, static_cast<std::uint32_t>(p.columns.size()));
    LittleEndian::Put16(page, f.tdefType + 3, static_cast<std::uint32_t>(liveVar));
    LittleEndian::Put16(page, f.tdefType + 5, static_cast<std::uint32_t>(live));
    LittleEndian::Put32(page, f.tdefType + 15, usedMap);
    LittleEndian::Put32(page, f.tdefType + 19, freeMap);
    std::size_t index = 0;
    for (const ColumnPlan& c : p.columns) {
        if (c.column.dropped)
            continue;
        std::string b(f.columnBlock, '\0');
        b[0] = static_cast<char>(c.typeCode);
        LittleEndian::Put16(b, f.colNumber, c.number);
        LittleEndian::Put16(b, f.colVar, c.varIndex);
        LittleEndian::Put16(b, f.colIndex, static_cast<std::uint32_t>(index++));
        const bool text = c.column.type == AccessType::Text || c.column.type == AccessType::Memo;
        if (text) {
            LittleEndian::Put16(b, f.colSortOrder, 0x0409); // General
            if (f.jet3)
                LittleEndian::Put16(b, f.colSortOrder + 2, static_cast<std::uint32_t>(codePage));
        }
        if (c.column.type == AccessType::Decimal) {
            // The precision first, then the scale (mdbtools names the two bytes the other way round,
            // and swaps them again where it places the point).
            b[f.colPrecision] = static_cast<char>(c.column.precision);
            b[f.colPrecision + 1] = static_cast<char>(c.column.scale);
        }
        b[f.colFlags] = static_cast<char>(c.fixed ? 0x03 : 0x02); // fixed length, updatable
        if (!f.jet3)                                              // compressed unicode; calculated
            b[f.colFlags + 1] = static_cast<char>((text ? 0x01 : 0x00) | (c.column.calculated ? 0xC0 : 0x00));
        LittleEndian::Put16(b, f.colFixed, c.fixedOffset);
        LittleEndian::Put16(b, f.colLength, c.length);
        page += b;
    }
    for (const ColumnPlan& c : p.columns)
        if (!c.column.dropped)
            page += EncodedName(f, codePage, c.column.name);
    if (page.size() + 8 > f.pageSize)
        throw AccessWriterError("table " + t.name + ": its definition does not fit one page (too many columns)");
    LittleEndian::Put32(page, 8, static_cast<std::uint32_t>(page.size() - 8));
    if (!f.jet3)
        LittleEndian::Put16(page, 2, static_cast<std::uint32_t>(f.pageSize - page.size() - 8));
    page.resize(f.pageSize, '\0');
    return page;
}

// Writes the table's rows to data pages, then its overflow rows to pages of their own, their
// places holding pointers to them. Notes the pages in the layout.
void WriteRows(const AccessTable& t, const TablePlan& p, std::uint32_t definitionPage, Context& cx,
               AccessTableLayout& out)
{
    const Format& f = cx.format;
    const std::size_t room = f.pageSize - f.dataHeader;
    struct Moved {
        std::uint32_t page;
        std::size_t row;
        std::string bytes;
    };
    std::vector<Moved> moved;
    std::vector<PageRow> pending;
    std::size_t free = room;
    auto flush = [&](std::vector<std::uint32_t>& pages) {
        const std::uint32_t page = cx.image.Reserve();
        cx.image.Page(page) = RowPage(f, Owner(definitionPage), pending);
        pages.push_back(page);
        pending.clear();
        free = room;
        return page;
    };
    auto place = [&](PageRow row, std::vector<std::uint32_t>& pages) {
        if (row.bytes.size() + 2 > free || pending.size() == kMaxRowsPerPage)
            flush(pages);
        free -= row.bytes.size() + 2;
        pending.push_back(std::move(row));
    };
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const AccessRowLayout how = r < t.rowLayouts.size() ? t.rowLayouts[r] : AccessRowLayout::Normal;
        std::string row = EncodeRow(t, p, t.rows[r], r, cx);
        if (how == AccessRowLayout::Overflow) {
            // The pointer is filled in once the row's page is known; it keeps the room of a
            // short row, as Access leaves the row's old place.
            place({std::string(4, '\0'), kOverflowRow}, out.dataPages);
            moved.push_back({0, pending.size() - 1, std::move(row)});
            moved.back().page = static_cast<std::uint32_t>(out.dataPages.size()); // index of the page being filled
        } else if (how == AccessRowLayout::Reclaimed) {
            place({std::string(), kReclaimedRow}, out.dataPages);
        } else {
            place({std::move(row), how == AccessRowLayout::Deleted ? kDeletedRow : 0}, out.dataPages);
        }
    }
    if (!pending.empty())
        flush(out.dataPages);
    if (moved.empty())
        return;
    std::vector<std::pair<std::uint32_t, std::size_t>> targets; // page, row of each moved row
    std::vector<std::uint32_t> overflow;
    for (Moved& m : moved) {
        if (m.bytes.size() + 2 > free || pending.size() == kMaxRowsPerPage)
            flush(overflow);
        targets.push_back({static_cast<std::uint32_t>(overflow.size()), pending.size()});
        free -= m.bytes.size() + 2;
        pending.push_back({std::move(m.bytes), kDeletedRow});
    }
    flush(overflow);
    for (std::size_t k = 0; k < moved.size(); ++k) {
        std::string& page = cx.image.Page(out.dataPages[moved[k].page]);
        const std::size_t at = LittleEndian::Get16(page, f.dataHeader + 2 * moved[k].row) & kRowOffsetMask;
        LittleEndian::Put32(page, at, RowPointer(overflow[targets[k].first], targets[k].second));
    }
    out.overflowPages = overflow;
}

// A usage map naming pages: inline (type 0: a start page and a bitmap) when they lie within its
// 512 pages, else a list of map pages (type 1), each a bitmap of the pages it covers.
std::string UsageMap(const Format& f, std::vector<std::uint32_t> pages, Image& image,
                     std::vector<std::uint32_t>& mapPages)
{
    std::sort(pages.begin(), pages.end());
    std::string map;
    if (pages.empty() || pages.back() - pages.front() < kMapBits) {
        const std::uint32_t start = pages.empty() ? 0 : pages.front();
        map.push_back('\0');
        LittleEndian::Append32(map, start);
        map.append(kMapBits / 8, '\0');
        for (std::uint32_t pg : pages)
            map[5 + (pg - start) / 8] = static_cast<char>(map[5 + (pg - start) / 8] | (1 << ((pg - start) % 8)));
        return map;
    }
    const std::size_t mapPageBits = (f.pageSize - 4) * 8;
    map.push_back('\x01');
    std::array<std::uint32_t, kMapPagePointers> pointers{};
    for (std::uint32_t pg : pages) {
        const std::size_t k = pg / mapPageBits;
        if (k >= kMapPagePointers)
            throw AccessWriterError("the file is larger than the format's usage maps can cover");
        if (!pointers[k]) {
            pointers[k] = image.Reserve();
            mapPages.push_back(pointers[k]);
            image.Page(pointers[k])[0] = 0x05;
            image.Page(pointers[k])[1] = 0x01;
        }
        std::string& m = image.Page(pointers[k]);
        const std::size_t bit = pg % mapPageBits;
        m[4 + bit / 8] = static_cast<char>(m[4 + bit / 8] | (1 << (bit % 8)));
    }
    for (std::uint32_t mp : pointers)
        LittleEndian::Append32(map, mp);
    return map;
}

// Page 0: the engine's name, the version (0 = Jet 3, 1 = Jet 4, 2 and up = ACE), and the block
// from 0x18 (126 bytes in Jet 3, 128 later), which Jet keeps RC4-scrambled with a fixed key.
// Inside it: the Jet 3 sort order at 0x3A, the code page at 0x3C, the database key at 0x3E (0:
// pages are not encrypted), the password at 0x42 (Jet 3: 20 bytes; Jet 4: 40 bytes under the
// creation date's mask), the Jet 4 sort order at 0x6E and the creation date at 0x72.
std::string DefinitionPage(const Format& f, const AccessFileOptions& options)
{
    std::string page(f.pageSize, '\0');
    page[1] = 0x01;
    page.replace(4, std::strlen(f.engine) + 1, f.engine, std::strlen(f.engine) + 1);
    page[0x14] = static_cast<char>(f.versionByte);
    LittleEndian::Put16(page, 0x3C, static_cast<std::uint32_t>(options.codePage));
    if (f.jet3)
        LittleEndian::Put16(page, 0x3A, 0x0409);
    else
        LittleEndian::Put32(page, 0x6E, 0x0409);
    const double created = JetDate(options.created, "creation date");
    std::uint64_t bits;
    std::memcpy(&bits, &created, sizeof bits);
    for (int i = 0; i < 8; ++i)
        page[0x72 + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    if (f.jet3) {
        const std::string password = CodePageText(options.password, options.codePage, "password");
        if (password.size() > 20)
            throw AccessWriterError("a database password has at most 20 characters");
        page.replace(0x42, password.size(), password);
    } else {
        const std::u16string password = Utf16(options.password, "password");
        if (password.size() > 20)
            throw AccessWriterError("a database password has at most 20 characters");
        std::string mask(4, '\0');
        LittleEndian::Put32(mask, 0, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::trunc(created))));
        for (std::size_t i = 0; i < 40; ++i) {
            const char16_t unit = i / 2 < password.size() ? password[i / 2] : u'\0';
            const auto byte = static_cast<unsigned char>(i % 2 ? unit >> 8 : unit & 0xFF);
            page[0x42 + i] = static_cast<char>(byte ^ static_cast<unsigned char>(mask[i % 4]));
        }
    }
    LittleEndian::Put32(page, 0x3E, options.databaseKey);
    AccessHeaderKey::Scramble(reinterpret_cast<unsigned char*>(page.data()) + AccessHeaderKey::kBlockStart,
                              f.scrambled);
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
        const auto live =
            std::count_if(t.columns.begin(), t.columns.end(), [](const AccessColumn& c) { return !c.dropped; });
        if (live == 0 || t.columns.size() > 255)
            throw AccessWriterError("table " + t.name + ": a table has 1 to 255 columns");
        if (t.addedColumns >= t.columns.size())
            throw AccessWriterError("table " + t.name + ": more columns added than it has");
        if (t.rowLayouts.size() > t.rows.size())
            throw AccessWriterError("table " + t.name + ": more row layouts than rows");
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

std::size_t AccessPageSize(AccessVersion version)
{
    return FormatOf(version).pageSize;
}

namespace {

// A table as written: its plan and where its pages went, and the rows its definition counts.
struct Written {
    const AccessTable* table;
    TablePlan plan;
    AccessTableLayout where;
    std::size_t liveRows = 0;
};

// The rows of every table, each after a page reserved for its definition.
std::vector<Written> WriteTables(const Format& f, const std::vector<AccessTable>& tables,
                                 const AccessFileOptions& options, Image& image)
{
    std::vector<Written> written;
    for (const AccessTable& t : tables) {
        Written w{&t, Plan(f, t), {}, 0};
        w.where.definitionPage = image.Reserve();
        Context cx{f, options, image, &w.where};
        WriteRows(t, w.plan, w.where.definitionPage, cx, w.where);
        for (std::size_t r = 0; r < t.rows.size(); ++r)
            w.liveRows +=
                !(r < t.rowLayouts.size() &&
                  (t.rowLayouts[r] == AccessRowLayout::Deleted || t.rowLayouts[r] == AccessRowLayout::Reclaimed));
        w.liveRows = t.countedRows.value_or(w.liveRows);
        written.push_back(std::move(w));
    }
    return written;
}

// The catalog: the columns that readers look up by name, and a row per table, written into
// `catalog`, which must outlive the answer.
Written WriteCatalog(const Format& f, const AccessFileOptions& options, const std::vector<Written>& written,
                     Image& image, AccessTable& catalog)
{
    catalog.name = "MSysObjects";
    catalog.columns = {{"Id", AccessType::Long},
                       {"Name", AccessType::Text},
                       {"Type", AccessType::Integer},
                       {"Flags", AccessType::Long},
                       {"LvProp", AccessType::Ole}};
    for (const Written& w : written) {
        catalog.rows.push_back(
            {std::int64_t{w.where.definitionPage}, w.table->name, std::int64_t{1}, std::int64_t{0}, {}});
        catalog.rowLayouts.push_back(w.table->catalogLayout);
    }
    const auto dropped = static_cast<std::size_t>(
        std::count(catalog.rowLayouts.begin(), catalog.rowLayouts.end(), AccessRowLayout::Deleted) +
        std::count(catalog.rowLayouts.begin(), catalog.rowLayouts.end(), AccessRowLayout::Reclaimed));
    Written cat{&catalog, Plan(f, catalog), {}, catalog.rows.size() - dropped};
    cat.where.definitionPage = kCatalogPage;
    Context catalogContext{f, options, image, &cat.where};
    WriteRows(catalog, cat.plan, kCatalogPage, catalogContext, cat.where);
    return cat;
}

// The usage maps, two per table (the pages it owns; the pages with free space: none), as rows of
// page 1, and each table's definition naming its two. Answers the pages the maps took beyond it.
std::vector<std::uint32_t> WriteDefinitions(const Format& f, const AccessFileOptions& options, const Written& cat,
                                            const std::vector<Written>& written, Image& image)
{
    std::vector<PageRow> maps;
    std::vector<std::uint32_t> mapPages;
    auto definition = [&](const Written& w, bool system) {
        const std::uint32_t used = RowPointer(kMapsPage, maps.size());
        std::vector<std::uint32_t> owned = w.where.dataPages;
        owned.insert(owned.end(), w.where.overflowPages.begin(), w.where.overflowPages.end());
        maps.push_back({UsageMap(f, owned, image, mapPages)});
        const std::uint32_t free = RowPointer(kMapsPage, maps.size());
        maps.push_back({UsageMap(f, {}, image, mapPages)});
        image.Page(w.where.definitionPage) =
            Definition(f, options.codePage, *w.table, w.plan, system, used, free, w.liveRows);
    };
    definition(cat, true);
    for (const Written& w : written)
        definition(w, false);
    std::size_t mapBytes = 0;
    for (const PageRow& m : maps)
        mapBytes += m.bytes.size() + 2;
    if (maps.size() > kMaxRowsPerPage || mapBytes > f.pageSize - f.dataHeader)
        throw AccessWriterError("too many tables for one file");
    image.Page(kMapsPage) = RowPage(f, Owner(0), maps);
    return mapPages;
}

AccessFileLayout LayoutOf(const Format& f, const Written& cat, const std::vector<Written>& written,
                          const std::vector<std::uint32_t>& mapPages)
{
    AccessFileLayout layout{};
    layout.pageSize = f.pageSize;
    layout.usageMapsPage = kMapsPage;
    layout.catalog = cat.where;
    for (const Written& w : written) {
        layout.tables.push_back(w.where);
        layout.definitionPages.push_back(w.where.definitionPage);
    }
    layout.mapPages = mapPages;
    layout.definitionRowCount = f.tdefRows;
    layout.usageMapPointer = f.tdefType + 15;
    layout.dataRowCount = f.rowCountAt;
    return layout;
}

} // namespace

std::string AccessFileImage(const std::vector<AccessTable>& tables, AccessFileLayout* layout,
                            const AccessFileOptions& options)
{
    const Format f = FormatOf(options.version);
    if (f.jet3 && !CodePageName(options.codePage))
        throw AccessWriterError("code page " + std::to_string(options.codePage) + " is not one this writer writes");
    CheckNames(tables);
    Image image(f.pageSize);
    image.Page(0) = DefinitionPage(f, options);
    const std::vector<Written> written = WriteTables(f, tables, options, image);
    AccessTable catalog;
    const Written cat = WriteCatalog(f, options, written, image, catalog);
    const std::vector<std::uint32_t> mapPages = WriteDefinitions(f, options, cat, written, image);
    if (layout)
        *layout = LayoutOf(f, cat, written, mapPages);
    return image.Bytes();
}

void WriteAccessFile(const std::string& path, const std::vector<AccessTable>& tables, const AccessFileOptions& options)
{
    const std::string bytes = AccessFileImage(tables, nullptr, options);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw AccessWriterError("cannot write " + path);
}
