// Writes Microsoft Access database files: Access 97 (Jet 3), Access 2000-2003 (Jet 4) and Access
// 2007 and later (ACE). Tables of typed columns and rows of values, NULL included, laid out as the
// format stores them (a catalog, one table definition page per table, data pages, long-value pages
// for long memos and OLE values). Enough for test files and sample data; no indexes, no
// relationships, no queries.
//
// Besides the plain layout, a table can ask for the layouts that Access leaves in files it has
// edited, for the tests of readers: rows moved to another page (overflow rows), deleted rows,
// rows written before columns were added (fewer columns than the definition), the values of a
// dropped column still in the rows (more columns than the definition), deleted rows whose space was
// taken back, fixed-length text, calculated columns and a definition whose row count is stale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// The file's format, by the Access version that writes it.
enum class AccessVersion {
    Access97,   // Jet 3: 2 KB pages, text in the file's code page
    Access2000, // Jet 4: 4 KB pages, UCS-2 text (compressed where shorter)
    Access2007, // ACE 12: as Jet 4, with its own engine name and version
    Access2010, // ACE 14
    Access2016, // ACE 16: adds Large Number (BigInt)
};

// The column types the writer stores, by their Access names.
enum class AccessType {
    Byte,     // 8-bit unsigned
    Integer,  // 16-bit signed
    Long,     // 32-bit signed
    Currency, // 64-bit, in ten-thousandths
    Single,   // IEEE float
    Double,   // IEEE double
    DateTime, // days since 1899-12-30, with the time of day as a fraction
    Boolean,  // Yes/No: -1/0 in Access, never NULL
    Text,     // up to 255 characters
    Memo,     // long text
    Ole,      // long binary (OLE object)
    Decimal,  // Numeric: up to 28 digits, with a precision and a scale (not in Access 97)
    Guid,     // Replication ID: 16 bytes
    BigInt,   // Large Number: 64-bit signed (Access 2016 files only)
    Binary,   // up to 255 bytes
    // Date/Time Extended (Access 2016 files here): the date and time to 100 ns, stored as
    // fixed-width ASCII digits.
    DateTimeExtended,
    // Any other type code (AccessColumn::rawType), its values given as bytes and stored as they
    // are, for the tests of readers meeting types they do not decode: attachments and multi-value
    // fields are columns of type 0x12 holding a 4-byte id; newer ACE files add 0x14 (Date/Time
    // Extended).
    Raw,
};

struct AccessDate {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

// A Date/Time cell given as the stored number itself: whole days since 1899-12-30, the time of
// day as the fraction's size (before that day the days count negative while the time counts
// forwards: -1.25 is 1899-12-29 06:00, -1.99999999 is a moment before 1899-12-30 00:00).
struct AccessDays {
    double days = 0;
};

// A Date/Time Extended cell: a date and time (years 1 to 9999) and the 100-nanosecond ticks
// within its second (0 to 9999999).
struct AccessExtendedDate {
    AccessDate date;
    std::uint32_t ticks = 0;
};

struct AccessCurrency {
    std::int64_t tenThousandths = 0; // 1.5 is 15000
};

struct AccessBytes {
    std::string bytes;
};

// A Decimal as text: an optional '-', digits, optionally '.' and at most the column's scale of
// digits ("-123.45").
struct AccessDecimal {
    std::string text;
};

// A Replication ID in its usual text: "{6F9619FF-8B86-D011-B42D-00C04FC964FF}".
struct AccessGuid {
    std::string text;
};

// A cell: NULL (monostate), a whole number (Byte, Integer, Long, BigInt), a double (Single,
// Double), a Yes/No, UTF-8 text (Text, Memo), a date or day number, an amount of money, bytes
// (Ole, Binary, Raw), a decimal, a GUID, or a Date/Time Extended. Text of the Jet 4 and ACE
// formats may also be given as UTF-16 code units (std::u16string), stored as they are: a lone
// surrogate included, which UTF-8 cannot carry.
using AccessValue =
    std::variant<std::monostate, std::int64_t, double, bool, std::string, AccessDate, AccessCurrency, AccessBytes,
                 AccessDays, AccessDecimal, AccessGuid, std::u16string, AccessExtendedDate>;

struct AccessColumn {
    std::string name;
    AccessType type = AccessType::Long;
    int textLength = 255; // Text: the maximum length in characters; Binary: in bytes (1 to 255)
    int precision = 18;   // Decimal: digits in all (1 to 28)
    int scale = 0;        // Decimal: digits after the point (0 to precision)
    // A dropped column: the rows still hold its values (give them as for any column), the table's
    // definition no longer names it. Readers show the rows without it.
    bool dropped = false;
    // Raw: the type code, and whether its values are fixed-length (textLength bytes, 1 to 255)
    // or variable (up to textLength bytes).
    int rawType = 0x12;
    bool rawFixed = true;
    // Text: stored in the row's fixed part with the fixed flag (0x01), always textLength
    // characters, padded with spaces and never compressed, as SQL's CHAR(n) makes it.
    bool fixedText = false;
    // A calculated column (Access 2010 and later; extended flag 0xC0): its type is the result's
    // type (Text, Memo, Byte, Integer, Long, Single, Double, Currency, Date/Time, Yes/No or
    // Replication ID), its values are the stored results, each wrapped as Access wraps them (16
    // bytes, the result's length in 4 bytes, the result, 3 bytes) in the row's variable part.
    bool calculated = false;
};

// How a row is stored.
enum class AccessRowLayout {
    Normal,
    // Moved to a page after the table's other pages; its place holds a pointer to it (row-offset
    // flag 0x4000), and the row there is flagged as deleted (0x8000) so that a scan of the pages
    // does not read it twice. A reader shows it at its place.
    Overflow,
    // Written, then deleted: its bytes stay on the page, its row-offset entry is flagged 0x8000.
    // Readers skip it; it does not count in the definition's row count.
    Deleted,
    // Deleted and its space taken back, as Access does: the row-offset entry keeps both flag bits
    // (0xC000) and the start of the row before it (the page's end for a page's first row), a row
    // of no bytes. Its values are checked, not stored.
    Reclaimed,
};

struct AccessTable {
    std::string name;
    std::vector<AccessColumn> columns;
    std::vector<std::vector<AccessValue>> rows;
    // For each row, how it is stored; missing entries are Normal.
    std::vector<AccessRowLayout> rowLayouts{};
    // The last addedColumns columns were added after rows were written: a row may then hold
    // fewer values, down to columns.size() - addedColumns, and is stored with only those columns.
    std::size_t addedColumns = 0;
    // How the table's own row in the catalog is stored: Deleted makes a table Access has
    // dropped (its pages stay, readers do not list it); Overflow moves the row to a page of its own.
    AccessRowLayout catalogLayout = AccessRowLayout::Normal;
    // The row count the definition keeps, when it is not the number of live rows: Access can
    // leave a count behind the rows its pages hold.
    std::optional<std::size_t> countedRows{};
};

class AccessWriterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the writer put a table, for tests that damage a file on purpose.
struct AccessTableLayout {
    std::uint32_t definitionPage = 0;
    std::vector<std::uint32_t> dataPages;      // in the order of the rows they hold
    std::vector<std::uint32_t> overflowPages;  // the pages of the table's overflow rows
    std::vector<std::uint32_t> longValuePages; // the pages of its long values, in the order written
};

// Where the writer put everything. Page n starts at n * pageSize.
struct AccessFileLayout {
    std::size_t pageSize = 0;
    std::uint32_t usageMapsPage = 1;            // a data page whose rows are the tables' usage maps
    AccessTableLayout catalog;                  // MSysObjects: its definition is page 2
    std::vector<AccessTableLayout> tables;      // in the order given
    std::vector<std::uint32_t> definitionPages; // each table's definition page, in the order given
    std::vector<std::uint32_t> mapPages;        // usage-map pages (type 0x05), if any
    // In a definition page: the table's row count (4 bytes) and the pointer to its usage map
    // (row number in the first byte, page in the next three).
    std::size_t definitionRowCount = 0;
    std::size_t usageMapPointer = 0;
    // In a data page: the row count (2 bytes), followed by each row's 2-byte offset entry (flags
    // 0x8000 deleted, 0x4000 overflow pointer; the offset in the low 13 bits).
    std::size_t dataRowCount = 0;
};

constexpr std::size_t kAccessPageSize = 4096; // Jet 4 and ACE
constexpr std::size_t kAccess97PageSize = 2048;
std::size_t AccessPageSize(AccessVersion version);
// Where long values (memo, OLE) go: in the row up to inlineLimit bytes; longer, on a long-value
// page of their own when they fit one and chunk allows, else chained over pages of at most chunk
// bytes each (0: as much as a page holds).
struct AccessLongValueOptions {
    std::size_t inlineLimit = 512;
    std::size_t chunk = 0;
};

// What the definition page says about the database as a whole. Jet keeps the database password
// (Jet 3: up to 20 bytes in the code page; Jet 4 and ACE: up to 20 characters, UCS-2) in the
// scrambled block of that page; Jet 4 XORs it with a mask derived from the creation date, this
// writer's mask being the creation date's whole days as four little-endian bytes, repeated.
// Readers such as mdbtools ignore the password.
struct AccessFileOptions {
    AccessDate created{2024, 1, 1, 9, 30, 0};
    std::string password; // UTF-8; empty: none
    AccessVersion version = AccessVersion::Access2000;
    // Access 97: the code page of all text (names included): 1252 (Western), 1250, 1251
    // (Cyrillic), 1253 to 1258, 874, 437, 850, 852 or 866. A byte the code page leaves undefined
    // is written for the C1 control of the same number (U+0081 is 0x81 in 1252), as Windows maps
    // it. Later formats store UTF-16; the number is only recorded.
    int codePage = 1252;
    AccessLongValueOptions longValues{};
    // The database key (0x3E of the scrambled block): other than 0 when the file's pages are
    // encrypted. Only the header says so here; the pages stay plain.
    std::uint32_t databaseKey = 0;
};

// The whole file as bytes. Throws AccessWriterError for a value that does not fit its column (a
// number out of range, text too long or not UTF-8 or not in the code page, a value of another
// kind), a type the version lacks, a row too wide for a page, or names that are empty or repeated.
// With layout, says where everything went.
std::string AccessFileImage(const std::vector<AccessTable>& tables, AccessFileLayout* layout = nullptr,
                            const AccessFileOptions& options = {});

// Writes AccessFileImage(tables) to path, replacing a file there. Throws AccessWriterError.
void WriteAccessFile(const std::string& path, const std::vector<AccessTable>& tables,
                     const AccessFileOptions& options = {});
