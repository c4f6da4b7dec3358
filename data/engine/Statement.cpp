// A prepared SQLite statement: one statement only, distinct result-column names, steps and values.
#include "data/engine/Statement.h"

#include "core/Translation.h"
#include "data/DataError.h"
#include "data/engine/Database.h"
#include "data/engine/ValueBytes.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <set>

namespace {

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Whether what follows a statement is only blanks, ";" and comments.
bool OnlyBlanksAndComments(const char* p)
{
    while (*p) {
        if (IsSpace(*p) || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            if (!end)
                return true; // an unclosed comment runs to the end
            p = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

Statement::Statement(Database& db, const std::string& sql) : db_(db)
{
    const char* tail = nullptr;
    // A virtual table (full-text search, R-tree, ...) is not found, so its code never runs on the
    // file's data; Database names it in the message.
    auto prepare = [&] {
        return sqlite3_prepare_v3(db.Handle(), sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_NO_VTAB,
                                  &stmt_, &tail);
    };
    int rc = prepare();
    // An Access file's tables are copied as statements first name them: one at a time.
    while (rc == SQLITE_ERROR && db.ImportMissingTable())
        rc = prepare();
    if (rc != SQLITE_OK)
        db.Fail(rc);
    if (!stmt_)
        throw DataError(TRANSLATE("Database", "The command text holds no statement"));
    if (tail && !OnlyBlanksAndComments(tail)) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw DataError(TRANSLATE("Database", "The command text holds more than one statement"));
    }
    // Distinct names: a repeated one gets " (2)", " (3)", ...
    std::set<std::string> seen;
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
        const char* raw = sqlite3_column_name(stmt_, i);
        std::string name = raw ? raw : "column " + std::to_string(i + 1);
        std::string unique = name;
        for (int k = 2; seen.count(unique); ++k)
            unique = name + " (" + std::to_string(k) + ")";
        seen.insert(unique);
        names_.push_back(std::move(unique));
    }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

bool Statement::Step()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    db_.Fail(rc);
}

Variant Statement::Column(int i) const
{
    const int type = sqlite3_column_type(stmt_, i);
    switch (type) {
    case SQLITE_INTEGER:
        return Variant::Int64(sqlite3_column_int64(stmt_, i));
    case SQLITE_FLOAT:
        return Variant::Double(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const auto bytes = ValueBytes(stmt_, i, type);
        if (!bytes)
            db_.Fail(SQLITE_NOMEM);
        return type == SQLITE_TEXT ? Variant::Text(std::string(*bytes)) : Variant::Blob(std::string(*bytes));
    }
    default:
        return Variant::Null();
    }
}
