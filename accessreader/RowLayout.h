// The reader helper's own decoding of what an Access file stores, apart from mdbtools' library:
// a row taken apart into its columns (Jet 3 and Jet 4/ACE layouts, rows written before a column was
// added or after one was dropped), the long-value header, and the values that need exact text
// (currency, decimal, replication id, dates). Every offset read from the file is checked against
// the bytes at hand; what does not fit is damage, reported as false, never read past.
#pragma once

#include <cstddef>
#include <cstdint>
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

} // namespace RowLayout
