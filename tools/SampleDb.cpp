// The sample-database writer.
#include "tools/SampleDb.h"

#include "tools/AccessWriter.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

// A small, fixed generator (splitmix64): the same seed gives the same rows on every machine.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : state_(seed) {}
    // The unsigned addition and multiplications wrap modulo 2^64, which the generator relies on.
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must not be 0. Each call uses up one draw, so adding, dropping or
    // reordering calls changes the rows a seed produces.
    std::uint64_t Below(std::uint64_t n) { return Next() % n; }

private:
    std::uint64_t state_;
};

// Closes the handle when WriteSQLite leaves by an exception; on success the handle is released and
// closed explicitly, so that a failure can be reported. A null handle is accepted.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// SQLITE_DONE and SQLITE_ROW count as success because results of sqlite3_step come through here
// too. Without a handle the message is derived from the code alone.
void Check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw SampleDbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// The sample's rows, in order. Territories: distinct five-digit codes while there are enough of
// them (a random walk with steps of 1 to 9 from a random start below 10000), then random codes.
class SampleRows {
public:
    // territory_ takes the first draw from g_, so g_ must stay declared before it: members are
    // initialised in declaration order. The options are held by reference and must outlive this
    // object.
    explicit SampleRows(const SampleDbOptions& o) : o_(o), g_(o.seed), territory_(1000 + g_.Below(9000)) {}
    // The next row: its EmployeeID (nullopt for NULL) and its TerritoryID.
    std::pair<std::optional<std::int64_t>, std::string> Next()
    {
        // Steps are at least 1, so codes rise and stay distinct until they pass 99999. From a
        // start of at most 9999 with steps of at most 9, that covers at least the first 10000
        // rows. Beyond it, say at 99995 + 7, a fresh draw from 0 to 99999 replaces the value and
        // the walk goes on from there, so codes may repeat.
        territory_ += 1 + g_.Below(9);
        if (territory_ > 99999)
            territory_ = g_.Below(100000);
        char code[8];
        std::snprintf(code, sizeof code, "%05u", static_cast<unsigned>(territory_));
        // Drawn even when the row turns out NULL, so that changing nullEmployees leaves the other
        // employees and all the codes as they were.
        const std::int64_t employee = 1 + static_cast<std::int64_t>(g_.Below(9));
        const bool null = SampleRowHasNullEmployee(i_++, o_.rows, o_.nullEmployees);
        return {null ? std::nullopt : std::optional<std::int64_t>(employee), code};
    }

private:
    const SampleDbOptions& o_;
    Generator g_;
    std::uint64_t territory_;
    std::int64_t i_ = 0;
};

void WriteSQLite(const std::string& path, const SampleDbOptions& o)
{
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Takes ownership before the result is checked, since a failed open can still return a handle
    // that has to be closed.
    std::unique_ptr<sqlite3, DbCloser> db(raw);
    Check(raw, rc, "cannot create the database");
    // The journal mode is set before BEGIN, outside the transaction. One transaction around all
    // the inserts spares a commit per row. DELETE mode keeps a rollback journal beside the file,
    // which MakeSampleDb removes after a failure.
    std::string create = "PRAGMA journal_mode=DELETE; BEGIN; "
                         "CREATE TABLE employeeterritories (EmployeeID INTEGER, TerritoryID TEXT";
    std::string insertText = "INSERT INTO employeeterritories VALUES (?, ?";
    for (int c = 1; c <= o.extraColumns; ++c) {
        create += ", Extra" + std::to_string(c) + " INTEGER";
        insertText += ", ?";
    }
    create += ");";
    insertText += ")";
    Check(raw, sqlite3_exec(raw, create.c_str(), nullptr, nullptr, nullptr), "cannot create the table");
    sqlite3_stmt* insert = nullptr;
    Check(raw, sqlite3_prepare_v2(raw, insertText.c_str(), -1, &insert, nullptr), "cannot prepare the insert");
    // Declared after db, so on an exception the statement is finalised before the connection
    // closes.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(insert, sqlite3_finalize);

    SampleRows rows(o);
    for (std::int64_t i = 0; i < o.rows; ++i) {
        const auto [employee, code] = rows.Next();
        // A statement that has been stepped must be reset before it takes new bindings; on the
        // first pass this changes nothing.
        sqlite3_reset(insert);
        if (!employee)
            sqlite3_bind_null(insert, 1);
        else
            sqlite3_bind_int64(insert, 1, *employee);
        sqlite3_bind_text(insert, 2, code.c_str(), static_cast<int>(code.size()), SQLITE_TRANSIENT);
        // Parameters 1 and 2 are the fixed columns, so Extra1 is parameter 3. Row 0 gets 1, 2, ...
        // 9 and then 0 in Extra10.
        for (int c = 1; c <= o.extraColumns; ++c)
            sqlite3_bind_int64(insert, 2 + c, (i + c) % 10);
        Check(raw, sqlite3_step(insert), "cannot insert a row");
    }
    // sqlite3_close below refuses a connection that still has an unfinalised statement, so the
    // insert goes first.
    guard.reset();
    Check(raw, sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), "cannot commit");
    Check(raw, sqlite3_close(db.release()), "cannot close the database");
}

// Collects all the rows in memory before writing, unlike WriteSQLite, and turns the writer's
// errors into SampleDbError, the type MakeSampleDb's callers expect.
void WriteAccess(const std::string& path, const SampleDbOptions& o)
{
    AccessTable t{"employeeterritories", {{"EmployeeID", AccessType::Long}, {"TerritoryID", AccessType::Text, 20}}, {}};
    t.rows.reserve(static_cast<std::size_t>(o.rows));
    SampleRows rows(o);
    for (std::int64_t i = 0; i < o.rows; ++i) {
        auto [employee, code] = rows.Next();
        // A default AccessValue holds monostate, the writer's NULL.
        t.rows.push_back({employee ? AccessValue(*employee) : AccessValue(), std::move(code)});
    }
    try {
        AccessFileOptions options;
        options.version = o.accessVersion;
        WriteAccessFile(path, {t}, options);
    } catch (const AccessWriterError& e) {
        throw SampleDbError(e.what());
    }
}

void WriteDatabase(const std::string& path, const SampleDbOptions& o)
{
    if (o.format == SampleDbFormat::Access)
        WriteAccess(path, o);
    else
        WriteSQLite(path, o);
}

// Best effort: a failure to open or sync is ignored. It runs before the file gets its final name,
// so that the contents are flushed first.
void FsyncFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// Compares the whole parts of i*k/n and (i+1)*k/n. With n = 10 and k = 3 they differ at rows 3 (0
// to 1), 6 (1 to 2) and 9 (2 to 3). The last row is NULL whenever k is above 0.
bool SampleRowHasNullEmployee(std::int64_t i, std::int64_t n, std::int64_t k)
{
    // Row i starts a new k/n-th of the table: exactly k rows for 0 <= k <= n.
    return n > 0 && (i * k) / n != ((i + 1) * k) / n;
}

void MakeSampleDb(const SampleDbOptions& o)
{
    // The options are all checked before the file system is touched, so a refused request leaves
    // nothing behind.
    if (o.rows < 0)
        throw SampleDbError("the row count must not be negative");
    if (o.nullEmployees < 0 || o.nullEmployees > o.rows)
        throw SampleDbError("the rows with a NULL EmployeeID must be between 0 and the row count (" +
                            std::to_string(o.rows) + ")");
    // Also keeps the products in SampleRowHasNullEmployee within 10^14, far inside 64 bits.
    if (o.rows > 10'000'000)
        throw SampleDbError("at most 10000000 rows");
    // SQLite's own limit on a table's columns is 2000.
    if (o.extraColumns < 0 || o.extraColumns > 1998)
        throw SampleDbError("the extra columns must be between 0 and 1998");
    if (o.format == SampleDbFormat::Access && o.rows > kMaxAccessSampleRows)
        throw SampleDbError("at most " + std::to_string(kMaxAccessSampleRows) + " rows in an Access file");
    if (o.format == SampleDbFormat::Access && o.extraColumns != 0)
        throw SampleDbError("extra columns are written only in an SQLite file");
    if (o.path.empty())
        throw SampleDbError("no output file named");

    namespace fs = std::filesystem;
    // Made absolute so that a bare name such as "db1.mdb" has a parent folder for the temporary
    // file.
    const fs::path target = fs::absolute(o.path);
    std::error_code ec;
    if (fs::is_directory(target, ec))
        throw SampleDbError(target.string() + " is a folder");
    // symlink_status does not follow links, so a link whose target is gone also counts as an
    // existing file.
    if (!o.force && fs::exists(fs::symlink_status(target, ec)))
        throw SampleDbError(target.string() + " already exists (use --force to replace it)");

    // A fresh temporary name in the same folder, so that the rename stays on one file system.
    std::string tmp = (target.parent_path() / (target.filename().string() + ".tmp-XXXXXX")).string();
    // mkstemp replaces the six X in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw SampleDbError("cannot create a file in " + target.parent_path().string() + ": " + std::strerror(errno));
    ::close(fd);
    tmp = name.data();
    try {
        ::unlink(tmp.c_str()); // the writer creates it again; the name was only reserved
        WriteDatabase(tmp, o);
        FsyncFile(tmp);
        // With force, rename replaces the target in one step: a reader sees the old file or the
        // new one.
        if (o.force) {
            if (::rename(tmp.c_str(), target.c_str()) != 0)
                throw SampleDbError("cannot move the new file to " + target.string() + ": " + std::strerror(errno));
        } else {
            // link() refuses to replace a file that appeared meanwhile. Where the file system has
            // no hard links, rename after one more look.
            if (::link(tmp.c_str(), target.c_str()) == 0) {
                ::unlink(tmp.c_str());
            } else {
                // Saved at once, because later calls may overwrite errno. Only EPERM, EOPNOTSUPP
                // and ENOSYS are taken to mean that hard links are not available; other errors end
                // the attempt.
                int e = errno;
                if (e == EEXIST || (e != EPERM && e != EOPNOTSUPP && e != ENOSYS))
                    throw SampleDbError(e == EEXIST ? target.string() + " already exists (use --force to replace it)"
                                                    : "cannot move the new file to " + target.string() + ": " +
                                                std::strerror(e));
                if (fs::exists(fs::symlink_status(target, ec)))
                    throw SampleDbError(target.string() + " already exists (use --force to replace it)");
                if (::rename(tmp.c_str(), target.c_str()) != 0)
                    throw SampleDbError("cannot move the new file to " + target.string() + ": " + std::strerror(errno));
            }
        }
    } catch (...) {
        ::unlink(tmp.c_str());
        ::unlink((tmp + "-journal").c_str());
        throw;
    }
}
