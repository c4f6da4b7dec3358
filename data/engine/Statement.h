// One prepared SQLite statement with its distinct result-column names: stepped row by row, its
// values read as variants. Every failure is a DataError with the layer's message.
#pragma once

#include "data/Variant.h"

#include <string>
#include <vector>

class Database;
struct sqlite3_stmt;

class Statement {
public:
    // Prepares sql (one statement; text after it other than blanks and comments is refused).
    Statement(Database& db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* Handle() const { return stmt_; }
    const std::vector<std::string>& ColumnNames() const { return names_; }
    // Steps once: true for a row, false at the end; DataError on failure.
    bool Step();
    // The value of column i of the row stepped to; DataError when the engine runs out of memory
    // reading it.
    Variant Column(int i) const;

private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<std::string> names_;
};
