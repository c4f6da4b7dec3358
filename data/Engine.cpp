// The SQLite engine under the components: the file checks before an open, the read-only open with
// `mid` and the column naming, statements, and the layer's messages for the engine's failures.
#include "data/Engine.h"

#include "data/ConnectionString.h"
#include "core/Errors.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> connectTimeoutOverride{0};
std::atomic<int> commandTimeoutOverride{0};

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

std::string Seconds(int ms)
{
    char buffer[32];
    if (ms % 1000 == 0)
        std::snprintf(buffer, sizeof buffer, "%d second%s", ms / 1000, ms == 1000 ? "" : "s");
    else
        std::snprintf(buffer, sizeof buffer, "%.1f seconds", ms / 1000.0);
    return buffer;
}

[[noreturn]] void Refuse(const std::string& message)
{
    throw EOleException(LayerMessage(message));
}

// ---- What a file that is not an SQLite database is ---------------------------------------------

bool LooksLikeText(const unsigned char* p, std::size_t n)
{
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)))
        return true; // a UTF-16 byte-order mark
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
                return false;
            ++i;
            continue;
        }
        int follow = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (follow < 0 || c == 0xC0 || c == 0xC1)
            return false;
        for (int k = 1; k <= follow; ++k) {
            if (i + k >= n)
                return true; // a sequence cut by the end of what was read
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += follow + 1;
    }
    return true;
}

std::string Describe(const unsigned char* p, std::size_t n)
{
    static const char kSqlite[] = "SQLite format 3"; // followed by a NUL byte
    if (n >= 19 && std::memcmp(p + 4, "Standard Jet DB", 15) == 0)
        return "a Microsoft Access database (Jet format)";
    if (n >= 19 && std::memcmp(p + 4, "Standard ACE DB", 15) == 0)
        return "a Microsoft Access database (ACE format)";
    if (n < 16 && std::memcmp(p, kSqlite, std::min<std::size_t>(n, 15)) == 0)
        return "a truncated file of " + std::to_string(n) + " bytes";
    if (LooksLikeText(p, n))
        return "a text file";
    std::string hex;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 8); ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", p[i]);
        hex += b;
    }
    return "a file of an unknown binary format (it begins with the bytes " + hex + ")";
}

// Checks that path is a readable, non-empty SQLite database file, before the engine opens it.
void CheckDatabaseFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            Refuse("Could not find the database file " + Quoted(path));
        if (e == EACCES)
            Refuse("The database file " + Quoted(path) + " cannot be opened: permission denied");
        Refuse("The database file " + Quoted(path) + " cannot be opened: " + std::strerror(e));
    }
    if (S_ISDIR(st.st_mode))
        Refuse(Quoted(path) + " is a folder, not a database file");
    if (!S_ISREG(st.st_mode))
        Refuse(Quoted(path) + " is not a database this program reads: it is not a regular file (a device, pipe or socket)");
    if (st.st_size == 0)
        Refuse("The database file " + Quoted(path) + " is empty (0 bytes), not a database this program reads");

    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int e = errno;
        if (e == EACCES || e == EPERM)
            Refuse("The database file " + Quoted(path) + " cannot be opened: permission denied");
        Refuse("The database file " + Quoted(path) + " cannot be opened: " + std::strerror(e));
    }
    unsigned char head[512];
    std::size_t n = 0;
    while (n < sizeof head) {
        ssize_t r = ::read(fd, head + n, sizeof head - n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            if (r < 0) {
                int e = errno;
                ::close(fd);
                Refuse("The database file " + Quoted(path) + " could not be read: " + std::strerror(e));
            }
            break;
        }
        n += static_cast<std::size_t>(r);
    }
    ::close(fd);
    if (n >= 16 && std::memcmp(head, "SQLite format 3", 16) == 0) // the 16 bytes include the NUL
        return;
    Refuse("The file " + Quoted(path) + " is not a database this program reads: it is " + Describe(head, n) +
         ", and this program reads SQLite 3 database files");
}

// ---- mid(text, start[, length]) -----------------------------------------------------------------

// An argument that must be a whole number: an integer, or a number rounded half to even. type is
// the argument's sqlite3_value_type, already asked for.
bool WholeNumber(sqlite3_value* v, int type, std::int64_t& out)
{
    if (type == SQLITE_INTEGER) { // the common case, without asking the type again
        out = sqlite3_value_int64(v);
        return true;
    }
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_INTEGER:
        out = sqlite3_value_int64(v);
        return true;
    case SQLITE_FLOAT: {
        double d = std::nearbyint(sqlite3_value_double(v));
        if (!(d >= -9.2e18 && d <= 9.2e18))
            return false;
        out = static_cast<std::int64_t>(d);
        return true;
    }
    default:
        return false;
    }
}

void MidFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 2 && argc != 3) {
        sqlite3_result_error(ctx, "mid takes two or three arguments: mid(text, start, length)", -1);
        return;
    }
    int types[3] = {};
    for (int i = 0; i < argc; ++i) {
        types[i] = sqlite3_value_type(argv[i]);
        if (types[i] == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    std::int64_t start = 0, length = -1;
    if (!WholeNumber(argv[1], types[1], start)) {
        sqlite3_result_error(ctx, "mid: the start position is not a number", -1);
        return;
    }
    if (argc == 3 && !WholeNumber(argv[2], types[2], length)) {
        sqlite3_result_error(ctx, "mid: the length is not a number", -1);
        return;
    }
    char message[96];
    if (start < 1) {
        std::snprintf(message, sizeof message, "mid: the start position must be 1 or more, not %lld",
                      static_cast<long long>(start));
        sqlite3_result_error(ctx, message, -1);
        return;
    }
    if (argc == 3 && length < 0) {
        std::snprintf(message, sizeof message, "mid: the length must not be negative, not %lld",
                      static_cast<long long>(length));
        sqlite3_result_error(ctx, message, -1);
        return;
    }
    // A number is cut as its text; positions count characters (code points), not bytes.
    const unsigned char* s = sqlite3_value_text(argv[0]);
    if (!s) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    auto advance = [&](std::size_t pos, std::int64_t count) {
        while (count > 0 && pos < n) {
            ++pos;
            while (pos < n && (s[pos] & 0xC0) == 0x80)
                ++pos;
            --count;
        }
        return pos;
    };
    const std::size_t from = advance(0, start - 1);
    const std::size_t to = argc == 3 ? advance(from, length) : n;
    const char* cut = reinterpret_cast<const char*>(s + from);
    const std::size_t size = to - from;
    // Handed back with its terminating NUL (length -1), so that the engine marks the result as
    // terminated: a reader's sqlite3_column_text then takes it as it is, where a result of a given
    // length would be reallocated on every row to add the terminator. A cut holding a NUL byte
    // keeps its length.
    char small[64];
    bool nul = size >= sizeof small;
    for (std::size_t i = 0; i < size && !nul; ++i)
        nul = (small[i] = cut[i]) == '\0';
    if (!nul) {
        small[size] = '\0';
        sqlite3_result_text(ctx, small, -1, SQLITE_TRANSIENT);
    } else {
        sqlite3_result_text64(ctx, cut, size, SQLITE_TRANSIENT, SQLITE_UTF8);
    }
}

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

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string LayerMessage(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    return text;
}

void SetEngineTimeoutsForTests(int connectMs, int commandMs)
{
    connectTimeoutOverride.store(connectMs);
    commandTimeoutOverride.store(commandMs);
}

int ConnectTimeoutMs()
{
    int ms = connectTimeoutOverride.load();
    return ms > 0 ? ms : 15000;
}

int CommandTimeoutMs()
{
    int ms = commandTimeoutOverride.load();
    return ms > 0 ? ms : 30000;
}

// ---- Database ----------------------------------------------------------------------------------

std::unique_ptr<Database> Database::Open(const std::string& absolutePath)
{
    CheckDatabaseFile(absolutePath);

    std::unique_ptr<Database> d(new Database);
    d->path_ = absolutePath;
    d->timeoutMs_ = ConnectTimeoutMs();
    // Read-only, and never a URI: the path is absolute, so it cannot be taken for one either.
    // No mutex of the connection's own: a connection is used by one thread at a time (the fetch's
    // by its worker, the others by the user-interface thread), and sqlite3_interrupt, the one call
    // made from another thread, takes none. So the fetch's sqlite3_column_* calls, three a cell,
    // no longer lock and unlock a mutex each.
    int rc = sqlite3_open_v2(absolutePath.c_str(), &d->db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (!d->db_)
            Refuse("The database file " + Quoted(absolutePath) + " cannot be opened: out of memory");
        d->Fail(rc);
    }
    sqlite3_extended_result_codes(d->db_, 1);
    sqlite3_busy_handler(d->db_, &Database::BusyHandler, d.get());
    rc = sqlite3_create_function_v2(d->db_, "mid", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, &MidFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        d->Fail(rc);
    // Result columns named "A.EmployeeID", expressions by their text. The file comes from
    // elsewhere: its schema may not call functions with side effects, and nothing here writes.
    rc = sqlite3_exec(d->db_,
                      "PRAGMA short_column_names=OFF; PRAGMA full_column_names=ON; "
                      "PRAGMA trusted_schema=OFF; PRAGMA query_only=ON;",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        d->Fail(rc);
    // Reading the schema now reports a locked or damaged file at connect time.
    rc = sqlite3_exec(d->db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        d->Fail(rc);
    d->timeoutMs_ = CommandTimeoutMs();
    return d;
}

Database::~Database()
{
    if (db_)
        sqlite3_close_v2(db_);
}

void Database::Interrupt()
{
    if (db_)
        sqlite3_interrupt(db_);
}

int Database::BusyHandler(void* self, int count)
{
    auto* d = static_cast<Database*>(self);
    auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        d->busySince_ = now;
        d->timedOut_ = false;
    }
    if (d->cancel_ && d->cancel_->load())
        return 0;
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - d->busySince_).count();
    if (waited >= d->timeoutMs_) {
        d->timedOut_ = true;
        return 0;
    }
    // Short sleeps first (a lock that goes at once), then steps of 50 ms; a closing fetch's flag is
    // seen within one step.
    static const int steps[] = {1, 2, 5, 10, 20, 50};
    int step = steps[std::min<int>(count, 5)];
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(step, d->timeoutMs_ - waited)));
    return 1;
}

std::string Database::ErrorMessage(int rc) const
{
    // The engine's description; else its text for the code; else the code itself.
    std::string engine = LayerMessage(db_ ? sqlite3_errmsg(db_) : "");
    if (engine.empty())
        engine = LayerMessage(sqlite3_errstr(rc) ? sqlite3_errstr(rc) : "");
    if (engine.empty()) {
        char generic[48];
        std::snprintf(generic, sizeof generic, "Unspecified error %08X", static_cast<unsigned>(rc));
        engine = generic;
    }
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        if (timedOut_)
            return LayerMessage("The database file " + Quoted(path_) + " is locked by another program; gave up after waiting " +
                                Seconds(timeoutMs_));
        return LayerMessage("The database file " + Quoted(path_) + " is locked by another program (" + engine + ")");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return LayerMessage("The database file " + Quoted(path_) + " is damaged and cannot be read (" + engine + ")");
    case SQLITE_CANTOPEN:
        return LayerMessage("The database file " + Quoted(path_) + " cannot be opened (" + engine + ")");
    case SQLITE_IOERR:
        return LayerMessage("The database file " + Quoted(path_) + " could not be read (" + engine + ")");
    case SQLITE_READONLY:
        if (rc == SQLITE_READONLY_ROLLBACK || rc == SQLITE_READONLY_RECOVERY)
            return LayerMessage("The database file " + Quoted(path_) +
                                " was left half-written by another program and must be repaired by a program "
                                "that may write it; this program only reads it (" + engine + ")");
        return LayerMessage("The database file " + Quoted(path_) + " is opened read-only and cannot be changed (" +
                            engine + ")");
    case SQLITE_NOMEM:
        return "out of memory";
    case SQLITE_INTERRUPT:
        return "The statement was stopped";
    default:
        return LayerMessage(engine);
    }
}

void Database::Fail(int rc) const
{
    throw EOleException(ErrorMessage(rc));
}

// ---- Statement ---------------------------------------------------------------------------------

Statement::Statement(Database& db, const std::string& sql) : db_(db)
{
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db.Handle(), sql.c_str(), static_cast<int>(sql.size()) + 1, &stmt_, &tail);
    if (rc != SQLITE_OK)
        db.Fail(rc);
    if (!stmt_)
        throw EOleException("The command text holds no statement");
    if (tail && !OnlyBlanksAndComments(tail)) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw EOleException("The command text holds more than one statement");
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
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return Variant::Int64(sqlite3_column_int64(stmt_, i));
    case SQLITE_FLOAT:
        return Variant::Double(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT: {
        const unsigned char* p = sqlite3_column_text(stmt_, i);
        return Variant::Text(std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, i)));
    }
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt_, i);
        int n = sqlite3_column_bytes(stmt_, i);
        return Variant::Blob(n ? std::string(static_cast<const char*>(p), n) : std::string());
    }
    default:
        return Variant::Null();
    }
}

// ---- Engine ------------------------------------------------------------------------------------

std::unique_ptr<Engine> Engine::Connect(const std::string& connectionString, const std::string& provider)
{
    ConnectionStringFields fields = ParseConnectionString(connectionString);
    std::string named = fields.Find("Provider").value_or("");
    if (named.empty())
        named = provider;
    if (named.empty())
        Refuse("Provider cannot be found: the connection string names no provider");
    if (!EqualNoCase(named, kJetProvider))
        Refuse("Provider cannot be found: \"" + named + "\" is not installed; the provider here is \"" +
             std::string(kJetProvider) + "\"");
    std::string source = fields.Find("Data Source").value_or("");
    if (source.empty())
        Refuse("The connection string names no database file (Data Source)");
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(source, ec);
    if (ec)
        Refuse("The database file " + Quoted(source) + " cannot be found: " + ec.message());
    return std::unique_ptr<Engine>(new Engine(Database::Open(path.string())));
}

Engine::Result Engine::Run(const std::string& sql)
{
    Statement statement(*db_, sql);
    Result result;
    result.names = statement.ColumnNames();
    const int n = static_cast<int>(result.names.size());
    while (statement.Step()) {
        std::vector<Variant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.push_back(statement.Column(i));
        result.rows.push_back(std::move(row));
    }
    return result;
}
