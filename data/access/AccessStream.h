// The stream in which the Access reader helper hands one table of a file to the program, or says
// that the file has no such table and which tables it has: versioned, length-prefixed,
// little-endian, ended by a trailer (data/access/AnswerFormat.h); and its strict decoding.
// Anything the decoder does not expect is an AccessStreamError ("garbage"), never a guess.
#pragma once

#include "data/Variant.h"
#include "data/access/AnswerFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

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
