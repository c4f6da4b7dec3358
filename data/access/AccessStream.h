// The stream in which the Access reader helper hands one table of a file to the program, or says
// that the file has no such table and which tables it has: versioned, length-prefixed,
// little-endian, ended by a trailer; and its strict decoding. Anything the decoder does not expect
// is an AccessStreamError ("garbage"), never a guess.
//
//   "GLAR" u8 version(3) u8 status
//   status 0 (the table):    string name  u32 columns  columns x (string name, u8 affinity 'I' 'R' 'T' 'B')
//                            rows: u8 1  columns x value ... ; then u8 0, or u8 2 u8 reason string
//                            detail when the reading failed after these rows (the answer is then
//                            that failure)
//   status 1 (failed):       u8 reason  string detail
//   status 2 (no such table): string name asked  u32 count  count x string (the file's tables)
//   "GLAE"
//   string: u32 length, UTF-8 bytes; value: u8 tag (0 null, 1 int64, 2 double, 3 text, 4 blob) and
//   its bytes (8, 8, string, string)
#pragma once

#include "data/Variant.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace AccessStream {

inline constexpr char kMagic[4] = {'G', 'L', 'A', 'R'};
inline constexpr char kTrailer[4] = {'G', 'L', 'A', 'E'};
inline constexpr std::uint8_t kVersion = 3;

enum Status : std::uint8_t { kOk = 0, kFailed = 1, kNoSuchTable = 2 };
enum Reason : std::uint8_t {
    kDamaged = 1,
    kUnsupportedVersion = 2,
    kEncrypted = 3,
    kUsage = 5,
    kUnsupportedColumn = 6, // a column whose values the reader cannot give as they are
};
// After a row: another row follows, the rows are all, or the reading failed after them.
enum RowMarker : std::uint8_t { kEndOfRows = 0, kRow = 1, kRowsFailed = 2 };
enum Tag : std::uint8_t { kNull = 0, kInt64 = 1, kDouble = 2, kText = 3, kBlob = 4 };

} // namespace AccessStream

struct AccessStreamError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the helper reported instead of data.
struct AccessReaderFailure {
    AccessStream::Reason reason;
    std::string detail;
};

// The file has no table of the name asked; these are the tables it has.
struct AccessMissingTable {
    std::string name;
    std::vector<std::string> tables; // as the file spells them
};

struct AccessColumnHead {
    std::string name;
    char affinity; // 'I' integer, 'R' real, 'T' text, 'B' blob
};

// A table's name and columns, before its rows.
struct AccessTableHead {
    std::string name; // as the file spells it
    std::vector<AccessColumnHead> columns;
};

struct AccessTableRows : AccessTableHead {
    std::vector<Variant> cells; // row by row
    std::size_t RowCount() const { return columns.empty() ? 0 : cells.size() / columns.size(); }
};

// The answer to a table request decoded one row at a time, so that whoever takes the rows holds no
// more than one of them besides the answer itself. AccessStreamError for anything malformed, when
// it is met (the rows before it have been handed out by then).
class AccessTableDecoder {
public:
    explicit AccessTableDecoder(const std::string& bytes); // kept by reference
    ~AccessTableDecoder();
    AccessTableDecoder(const AccessTableDecoder&) = delete;
    AccessTableDecoder& operator=(const AccessTableDecoder&) = delete;

    // What the answer is: the table (its rows then come from NextRow), the tables the file has, or
    // the helper's failure. Called once, first.
    std::variant<AccessTableHead, AccessMissingTable, AccessReaderFailure> Begin();
    // The next row's values, one for each column; false after the last row, once the end of the
    // answer is checked. RowsFailure then holds the failure that ended the rows, if one did.
    bool NextRow(std::vector<Variant>& row);
    const AccessReaderFailure* RowsFailure() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Decode the whole answer to a table request; AccessStreamError for anything malformed.
std::variant<AccessTableRows, AccessMissingTable, AccessReaderFailure> DecodeAccessTable(const std::string& bytes);
