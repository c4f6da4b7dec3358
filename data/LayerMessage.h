// How the data-access layer words a failure: a message without trailing blanks, line breaks or
// full stops, a file named in quotes, the sentences that several places share (the rows a fetch
// kept, a value too large to read), and the DataError that carries such a message. Every wording
// goes through core/Translation.h, so it reads in the user's language.
#pragma once

#include "core/Translation.h"

#include <cstdint>
#include <string>
#include <vector>

// A message as the layer reports it: trailing blanks, line breaks and full stops removed.
std::string LayerMessage(std::string text);
// A size as the layer's messages give it, in megabytes (of 2^20 bytes): "215 MB", with one
// decimal under 10 MB ("0.3 MB").
std::string Megabytes(std::uint64_t bytes);
// A message that ends a fetch which keeps its rows: "out of memory; 15,860,000 rows were kept".
std::string RowsKept(const std::string& message, std::int64_t rows);
// Where a value lies that is larger than this program reads in one: its column and row (counted
// from 1), and for a table copied from an Access file, the table and the file.
struct ValuePlace {
    std::string column;
    std::int64_t row = 0;
    std::string table;
    std::string file;
};
// "The value of column C in row R [of the table T of the Access database file 'F'] takes B, more
// than the L that this program reads in one value".
std::string ValueTooLargeMessage(const ValuePlace& place, std::uint64_t bytes, std::uint64_t largest);
// "The database file 'path' cannot be opened: reason", and "... could not be read: reason".
std::string CannotOpen(const std::string& path, const std::string& reason);
std::string CouldNotRead(const std::string& path, const std::string& reason);
// "The database file 'path' has no table T (its tables: A, B)", or "(it holds no tables)"; an
// Access file is named as one.
std::string NoSuchTable(const std::string& path, const std::string& table, const std::vector<std::string>& tables,
                        bool access);
// A file as the layer's messages name it: 'path'.
std::string QuotedPath(const std::string& path);
// Throws DataError with LayerMessage(message).
[[noreturn]] void ThrowLayerError(const std::string& message);
