// The in-memory copy of an Access file: the registry that hands every connection to the same file
// the same copy, and the import of one table (its columns with the matching SQLite affinity, its
// rows in one transaction).
#include "data/access/AccessCopy.h"

#include "data/DataError.h"
#include "data/LayerMessage.h"
#include "data/access/AccessReader.h"

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <map>
#include <vector>

#include <sys/stat.h>

namespace {

std::mutex registryMutex;
std::map<std::string, std::weak_ptr<AccessCopy>> registry;
std::atomic<unsigned> copies{0};

std::string Folded(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Quoted(const std::string& name)
{
    std::string q = "\"";
    for (char c : name) {
        q += c;
        if (c == '"')
            q += '"';
    }
    return q + "\"";
}

const char* Declared(char affinity)
{
    switch (affinity) {
    case 'I':
        return "INTEGER";
    case 'R':
        return "REAL";
    case 'B':
        return "BLOB";
    default:
        return "TEXT";
    }
}

// The file as it is now: a changed or replaced file is a different key.
std::string Key(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return path;
    return path + '\n' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' +
        std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
}

} // namespace

std::shared_ptr<AccessCopy> AccessCopy::For(const std::string& path)
{
    const std::string key = Key(path);
    std::lock_guard lock(registryMutex);
    for (auto it = registry.begin(); it != registry.end();) {
        if (it->second.expired())
            it = registry.erase(it);
        else
            ++it;
    }
    if (auto found = registry[key].lock())
        return found;

    std::shared_ptr<AccessCopy> copy(new AccessCopy);
    copy->path_ = path;
    copy->uri_ = "file:/gridloader-access-" + std::to_string(copies.fetch_add(1) + 1) + "?vfs=memdb";
    int rc =
        sqlite3_open_v2(copy->uri_.c_str(), &copy->writer_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        ThrowLayerError(Translation::Fill(
            TRANSLATE("AccessCopy",
                      "The Access database file %1 cannot be opened: its "
                      "in-memory copy cannot be made (%2)"),
            {QuotedPath(path),
             copy->writer_ ? sqlite3_errmsg(copy->writer_) : TRANSLATE("Database", "out of memory")}));
    // The readers wait for an import in progress as for any lock.
    sqlite3_busy_timeout(copy->writer_, 30000);
    registry[key] = copy;
    return copy;
}

AccessCopy::~AccessCopy()
{
    if (writer_)
        sqlite3_close_v2(writer_);
}

namespace {

// An import's transaction and insert statement: rolled back and finalized on every way out but a
// commit.
class ImportScope {
public:
    explicit ImportScope(sqlite3* db) : db_(db) {}
    ~ImportScope()
    {
        sqlite3_finalize(insert);
        if (begun_ && !committed_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ImportScope(const ImportScope&) = delete;
    ImportScope& operator=(const ImportScope&) = delete;
    bool Begin() { return begun_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool Commit()
    {
        sqlite3_finalize(insert);
        insert = nullptr;
        return committed_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* insert = nullptr;

private:
    sqlite3* db_;
    bool begun_ = false;
    bool committed_ = false;
};

// The statements that make the copy's table and fill it: under the name the statement used, so
// that a name that differs only in case is found as well; its columns keep the file's names.
struct CopyStatements {
    std::string create;
    std::string insert;
};

CopyStatements StatementsFor(const std::string& name, const std::vector<AccessColumnHead>& columns)
{
    CopyStatements sql{"CREATE TABLE " + Quoted(name) + " (", "INSERT INTO " + Quoted(name) + " VALUES ("};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql.create += (i ? ", " : "") + Quoted(columns[i].name) + " " + Declared(columns[i].affinity);
        sql.insert += i ? ", ?" : "?";
    }
    sql.create += ")";
    sql.insert += ")";
    return sql;
}

// The bytes of a Text or Blob value; 0 for the other kinds.
std::size_t ValueBytes(const Variant& v)
{
    return v.type() == Variant::Type::Text || v.type() == Variant::Type::Blob ? v.TextValue().size() : 0;
}

// One value bound to its place (counted from 1) in the insert.
int BindValue(sqlite3_stmt* stmt, int at, const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Int64:
        return sqlite3_bind_int64(stmt, at, v.IntValue());
    case Variant::Type::Double:
        return sqlite3_bind_double(stmt, at, v.DoubleValue());
    case Variant::Type::Text:
        return sqlite3_bind_text(stmt, at, v.TextValue().data(), static_cast<int>(v.TextValue().size()), SQLITE_STATIC);
    case Variant::Type::Blob:
        return sqlite3_bind_blob(stmt, at, v.TextValue().data(), static_cast<int>(v.TextValue().size()), SQLITE_STATIC);
    default:
        return sqlite3_bind_null(stmt, at);
    }
}

// One row into the copy, its values bound in column order. A value longer than `largest` (or than
// SQLite binds) ends the copy with that message, naming its column, its row (where.row) and its
// table: it is never cut, nor left out. `fail` reports the engine's error for a step.
template <class Fail>
void InsertRow(sqlite3_stmt* stmt, const std::vector<Variant>& row, const std::vector<AccessColumnHead>& columns,
               const ValuePlace& where, std::size_t largest, const Fail& fail)
{
    for (std::size_t c = 0; c < row.size(); ++c) {
        const std::size_t bytes = ValueBytes(row[c]);
        if (bytes > largest || bytes > std::size_t(INT_MAX)) {
            ValuePlace place = where;
            place.column = columns[c].name;
            ThrowLayerError(ValueTooLargeMessage(place, bytes, std::min(largest, std::size_t(INT_MAX))));
        }
        if (BindValue(stmt, static_cast<int>(c) + 1, row[c]) != SQLITE_OK)
            fail("insert");
    }
    if (sqlite3_step(stmt) != SQLITE_DONE)
        fail("insert");
    sqlite3_reset(stmt);
}

} // namespace

bool AccessCopy::Import(const std::string& name, std::size_t largestValue, std::size_t memoryBytes,
                        const std::atomic<bool>* cancel)
{
    std::lock_guard lock(mutex_);
    const std::string folded = Folded(name);
    if (imported_.count(folded))
        return false;
    // The table as the file names it once its head is read, and the row being copied.
    ValuePlace where;
    where.table = name;
    where.file = path_;
    std::vector<AccessColumnHead> columns;
    auto fail = [&](const char* step) {
        const std::string what = sqlite3_errmsg(writer_);
        if (sqlite3_errcode(writer_) == SQLITE_NOMEM || what == "out of memory")
            throw DataError(TRANSLATE("Database", "out of memory"), DataError::Kind::OutOfMemory);
        ThrowLayerError(Translation::Fill(TRANSLATE("AccessCopy",
                                                    "The table %1 of the Access database file %2 could "
                                                    "not be copied (%3: %4)"),
                                          {where.table, QuotedPath(path_), step, what}));
    };
    ImportScope scope(writer_);
    // A value longer than the largest this program reads ends the copy with that message, as the
    // fetch would.
    const std::size_t largest = largestValue ? largestValue : std::size_t(INT_MAX);
    // Row by row from the helper's answer into the copy: what the copy holds is the engine's, under
    // its heap limit, and no decoded table is held beside it.
    AccessReader(path_, cancel, memoryBytes)
        .ReadTable(
            name,
            [&](const AccessTableHead& head) {
                where.table = head.name;
                columns = head.columns;
                const CopyStatements sql = StatementsFor(name, columns);
                if (!scope.Begin())
                    fail("begin");
                if (sqlite3_exec(writer_, sql.create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                    fail("create");
                if (sqlite3_prepare_v2(writer_, sql.insert.c_str(), -1, &scope.insert, nullptr) != SQLITE_OK)
                    fail("insert");
            },
            [&](std::vector<Variant>& row) {
                ++where.row;
                InsertRow(scope.insert, row, columns, where, largest, fail);
            });
    if (!scope.Commit())
        fail("commit");
    imported_.insert(folded);
    return true;
}
