// Writes Microsoft Access 2000 (Jet 4) database files: tables of typed columns and rows of values,
// NULL included, laid out as the Jet 4 file format stores them (a catalog, one table definition
// page per table, data pages, long-value pages for long memos). Enough for test files and sample
// data; no indexes, no relationships, no queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// The column types the writer stores, by their Access names.
enum class AccessType {
    Byte,     // 8-bit unsigned
    Integer,  // 16-bit signed
    Long,     // 32-bit signed
    Currency, // 64-bit, in ten-thousandths
    Double,   // IEEE double
    DateTime, // days since 1899-12-30, with the time of day as a fraction
    Boolean,  // Yes/No: -1/0 in Access, never NULL
    Text,     // up to 255 characters
    Memo,     // long text
    Ole,      // long binary (OLE object)
};

struct AccessDate {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

struct AccessCurrency {
    std::int64_t tenThousandths = 0; // 1.5 is 15000
};

struct AccessBytes {
    std::string bytes;
};

// A cell: NULL (monostate), a whole number (Byte, Integer, Long), a double, a Yes/No, UTF-8 text
// (Text, Memo), a date, an amount of money or bytes (Ole).
using AccessValue =
    std::variant<std::monostate, std::int64_t, double, bool, std::string, AccessDate, AccessCurrency, AccessBytes>;

struct AccessColumn {
    std::string name;
    AccessType type = AccessType::Long;
    int textLength = 255; // a Text column's maximum length in characters (1 to 255)
};

struct AccessTable {
    std::string name;
    std::vector<AccessColumn> columns;
    std::vector<std::vector<AccessValue>> rows;
};

class AccessWriterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the writer put each table, for tests that damage a file on purpose.
struct AccessFileLayout {
    std::vector<std::uint32_t> definitionPages; // each table's definition page, in the order given
};
constexpr std::size_t kAccessPageSize = 4096;
// In a definition page: the pointer to the table's usage map (row number in the first byte, page
// in the next three). mdbtools follows it unchecked: with its first byte flipped, mdb-export
// 1.0.0 dies of SIGSEGV.
constexpr std::size_t kAccessUsageMapPointer = 55;

// What the definition page says about the database as a whole. Jet keeps the database password
// (up to 20 characters, UCS-2) in the scrambled block of that page, XOR-ed with a mask derived from
// the creation date; this writer's mask is the creation date's whole days as four little-endian
// bytes, repeated. Readers such as mdbtools ignore the password.
struct AccessFileOptions {
    AccessDate created{2024, 1, 1, 9, 30, 0};
    std::string password; // UTF-8; empty: none
};

// The whole file as bytes. Throws AccessWriterError for a value that does not fit its column (a
// number out of range, text too long or not UTF-8, a value of another kind), a row too wide for a
// page, or names that are empty or repeated. With layout, says where the tables went.
std::string AccessFileImage(const std::vector<AccessTable>& tables, AccessFileLayout* layout = nullptr,
                            const AccessFileOptions& options = {});

// Writes AccessFileImage(tables) to path, replacing a file there. Throws AccessWriterError.
void WriteAccessFile(const std::string& path, const std::vector<AccessTable>& tables,
                     const AccessFileOptions& options = {});

// Copies of a file made unreadable on purpose, for the tests of readers: the first `size` bytes,
// and the bytes with the values at the given offsets XOR-ed with 0xFF.
std::string TruncatedCopy(const std::string& bytes, std::size_t size);
std::string FlippedCopy(const std::string& bytes, const std::vector<std::size_t>& offsets);
