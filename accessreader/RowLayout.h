// The reader helper's own decoding of what an Access file stores, apart from mdbtools' library:
// a row taken apart into its columns (Jet 3 and Jet 4/ACE layouts, rows written before a column was
// added or after one was dropped), the long-value header, and the values that need exact text
// (currency, decimal, replication id, dates). Every offset read from the file is checked against
// the bytes at hand; what does not fit is damage, reported as false, never read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iconv.h>
#include <string>
#include <vector>

namespace RowLayout {

// A column as the table definition describes it.
struct Column {
    int type = 0;             // the library's MDB_* type code
    bool fixed = false;       // stored in the row's fixed part
    unsigned number = 0;      // its bit in the row's null mask (counting dropped columns)
    unsigned varIndex = 0;    // variable columns: its entry in the row's offset table
    unsigned fixedOffset = 0; // fixed columns: its offset after the row's column count
    unsigned size = 0;        // fixed columns: the bytes it takes
};

// Where a column's value lies in a row (offsets from the row's start).
struct Field {
    bool present = false; // false: the row was written before the column existed
    bool notNull = false; // the null-mask bit (for Yes/No the value itself)
    std::size_t start = 0;
    std::size_t size = 0;
};

// Takes a row apart. false when its column count, null mask or offsets do not fit its bytes; why
// then says what.
bool CrackRow(bool jet3, const unsigned char* row, std::size_t length, bool tableHasVariableColumns,
              const std::vector<Column>& columns, std::vector<Field>& fields, std::string& why);

// The header of a memo or OLE value in its row: where the value is and how long it is.
struct LongValue {
    enum Kind { Inline, SinglePage, Chained } kind = Inline;
    std::uint32_t length = 0;  // as declared
    std::uint32_t pageRow = 0; // SinglePage and Chained: the page (upper three bytes) and row
};
bool ParseLongValue(const unsigned char* field, std::size_t size, LongValue& value, std::string& why);

// Currency: a 64-bit count of ten-thousandths as exact decimal text without trailing zeros.
std::string CurrencyText(std::int64_t scaled);
// Decimal (17 bytes: a sign byte, then a 128-bit magnitude as four little-endian 32-bit words,
// the most significant first) with scale digits after the point, as exact decimal text without
// trailing zeros. false when the scale is out of range.
bool DecimalText(const unsigned char* p, unsigned scale, std::string& text);
// A replication id as its usual braced text, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
std::string GuidText(const unsigned char* p);
// A date: days since 1899-12-30, the fraction's magnitude the time of day (also before 1899), as
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS". false outside the years 100 to 9999.
bool DateText(double v, std::string& text);

// Text of the Jet 4 and ACE formats in UTF-8: UTF-16LE, or its compressed form (FF FE, then runs of
// one byte per character and of two, each 0 byte switching from one run to the other). A surrogate
// pair is one character; a lone surrogate, or a byte left over, is U+FFFD, never a '?' that a real
// question mark could not be told from.
std::string Utf16Text(const unsigned char* p, std::size_t size);
// Jet 3 text in the file's code page in UTF-8, through toUtf8 (from the code page to UTF-8). A byte
// the code page leaves undefined is the C1 control of the same number (0x80 to 0x9F, as Windows
// maps it) or else U+FFFD. false when the conversion fails otherwise.
bool CodePageText(iconv_t toUtf8, const unsigned char* p, std::size_t size, std::string& text);
// Date/Time Extended: ASCII digits, the days since 0001-01-01 (19), a separator, the seconds of the
// day (12) and the 100-nanosecond ticks (7), as "YYYY-MM-DD HH:MM:SS.fffffff". false when the
// bytes are not such digits or the date lies outside the years 1 to 9999.
bool ExtendedDateText(const unsigned char* p, std::size_t size, std::string& text);
// A calculated column's stored value: a 16-byte header, the result's length (4 bytes), the result
// and 3 more bytes. Where the result lies in it; false when it does not fit.
bool CalculatedResult(const unsigned char* p, std::size_t size, std::size_t& start, std::size_t& length,
                      std::string& why);

} // namespace RowLayout
