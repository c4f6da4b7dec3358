// The stream in which the Access reader helper hands one table of a file to the program, or says
// that the file has no such table and which tables it has: versioned, length-prefixed,
// little-endian, ended by a trailer (data/access/AnswerFormat.h); and its strict decoding.
// Anything the decoder does not expect is an AccessStreamError ("garbage"), never a guess.
#pragma once

#include "data/Variant.h"
#include "data/access/AnswerFormat.h"

#include <cstdint>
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

struct AccessTableRows {
    std::string name; // as the file spells it
    std::vector<AccessColumnHead> columns;
    std::vector<Variant> cells; // row by row
    std::size_t RowCount() const { return columns.empty() ? 0 : cells.size() / columns.size(); }
};

// Decode the answer to a table request; AccessStreamError for anything malformed.
std::variant<AccessTableRows, AccessMissingTable, AccessReaderFailure> DecodeAccessTable(const std::string& bytes);
