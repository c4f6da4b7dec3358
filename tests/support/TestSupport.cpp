// Temporary folders, sample databases, file bytes and thrown messages for the tests.
#include "tests/support/TestSupport.h"

#include "core/Errors.h"
#include "data/DataError.h"
#include "tools/SampleDb.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>
#include <vector>

// Gives a test its own working folder, fills databases in it, and reads back files and exception
// messages. The constructor has mkdtemp write the unique name into a writable copy of the pattern,
// then remembers the old current directory before entering the new one; the destructor goes back
// and deletes the folder. WriteSample and RunSql create or change databases there.
TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "gl-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
    previous_ = fs::current_path();
    fs::current_path(path_);
}

TempDir::~TempDir()
{
    // The error code keeps these calls from throwing out of a destructor. The folder is left
    // before it is removed, and the owner's permissions come back first because deleting its
    // contents needs them.
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void WriteSample(const fs::path& path, std::int64_t rows, std::int64_t nullEmployees)
{
    SampleDbOptions o;
    o.rows = rows;
    o.nullEmployees = nullEmployees;
    o.path = path.string();
    o.force = true;
    MakeSampleDb(o);
}

void RunSql(const fs::path& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* err = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // Copied before the two calls below, since both the error text and the connection's message
    // belong to SQLite and end with them.
    std::string message = err ? err : (db ? sqlite3_errmsg(db) : "");
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("SQL failed: " + message);
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint64_t Checksum(const std::string& bytes)
{
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Exceptions of other types pass through to the caller. A thrown exception with an empty message
// also returns "", so only the recorded failure tells it from no exception.
std::string MessageOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.Message();
    } catch (const DataError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no exception was thrown";
    return "";
}
