// One read-only SQLite connection: the checked open with `mid` and the column naming, the busy wait
// within the time-outs, the interrupt of a running statement, and the layer's messages for the
// engine's failures.
#include "data/engine/Database.h"

#include "data/DataError.h"
#include "data/LayerMessage.h"
#include "data/access/AccessCopy.h"
#include "data/engine/DatabaseFileCheck.h"
#include "data/engine/MemoryCap.h"
#include "data/engine/MidFunction.h"
#include "data/engine/WalOpenMode.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

std::atomic<int> connectTimeoutOverride{0};
std::atomic<int> commandTimeoutOverride{0};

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

// The table an engine's message says is missing ("no such table: main.t"), or nothing.
std::string MissingTable(const std::string& engine)
{
    static const std::string kNoSuchTable = "no such table: ";
    if (engine.rfind(kNoSuchTable, 0) != 0)
        return {};
    std::string table = engine.substr(kNoSuchTable.size());
    if (table.rfind("main.", 0) == 0)
        table.erase(0, 5);
    return table;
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

std::string Folded(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The next token of an SQL text from at: a word, a quoted name without its quotes, or one character
// of punctuation; blanks and comments are skipped. "" at the end.
std::string NextToken(const std::string& sql, std::size_t& at)
{
    for (;;) {
        while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at])))
            ++at;
        if (sql.compare(at, 2, "--") == 0) {
            at = std::min(sql.find('\n', at), sql.size());
        } else if (sql.compare(at, 2, "/*") == 0) {
            const std::size_t end = sql.find("*/", at + 2);
            at = end == std::string::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    if (at >= sql.size())
        return {};
    const char c = sql[at];
    const char close = c == '"' ? '"' : c == '[' ? ']' : c == '`' ? '`' : c == '\'' ? '\'' : 0;
    std::string token;
    if (close) {
        for (++at; at < sql.size(); ++at) {
            if (sql[at] == close) {
                if (close == ']' || at + 1 >= sql.size() || sql[at + 1] != close) {
                    ++at;
                    break;
                }
                ++at; // a doubled quote stands for one
            }
            token += sql[at];
        }
        return token.empty() ? std::string(1, close) : token;
    }
    auto wordChar = [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || static_cast<unsigned char>(ch) >= 0x80;
    };
    if (!wordChar(c))
        return std::string(1, sql[at++]);
    while (at < sql.size() && wordChar(sql[at]))
        token += sql[at++];
    return token;
}

// The engine's own functions (scalar, aggregate, window, date and time, mathematical and JSON),
// which a view of the file may call. Functions that extensions add (full-text search, R-tree,
// geometry, loading extensions) are not among them.
bool EngineFunction(const char* name)
{
    static const std::set<std::string> kFunctions = [] {
        const char* const names =
            "abs changes char coalesce concat concat_ws format glob hex ifnull iif instr last_insert_rowid "
            "length like likelihood likely lower ltrim max min nullif octet_length printf quote random "
            "randomblob replace round rtrim sign soundex sqlite_version substr substring total_changes trim "
            "typeof unhex unicode unlikely upper zeroblob avg count group_concat string_agg sum total "
            "row_number rank dense_rank percent_rank cume_dist ntile lag lead first_value last_value "
            "nth_value date time datetime julianday unixepoch strftime timediff acos acosh asin asinh atan "
            "atan2 atanh ceil ceiling cos cosh degrees exp floor ln log log10 log2 mod pi pow power radians "
            "sin sinh sqrt tan tanh trunc json json_array json_array_length json_extract json_insert "
            "json_object json_patch json_remove json_replace json_set json_type json_valid json_quote "
            "json_group_array json_group_object mid ";
        std::set<std::string> set;
        std::istringstream words(names);
        for (std::string word; words >> word;)
            set.insert(word);
        return set;
    }();
    return name && kFunctions.count(Folded(name)) != 0;
}

// The connection's settings that keep the file's content in its place (Open sets them).
bool ConnectionSetting(const char* pragma)
{
    static const std::set<std::string> kSettings = {
        "trusted_schema",       "writable_schema", "query_only",      "temp_store",      "temp_store_directory",
        "data_store_directory", "mmap_size",       "hard_heap_limit", "soft_heap_limit", "cell_size_check"};
    return kSettings.count(Folded(pragma)) != 0;
}

std::vector<std::string> extraFunctions; // set by tests only, before any connection
std::mutex extraFunctionsMutex;

bool AllowedFunction(const char* name)
{
    if (EngineFunction(name))
        return true;
    std::lock_guard lock(extraFunctionsMutex);
    return name && std::find(extraFunctions.begin(), extraFunctions.end(), Folded(name)) != extraFunctions.end();
}

} // namespace

std::string VirtualTableModule(const std::string& sql)
{
    std::size_t at = 0;
    if (Folded(NextToken(sql, at)) != "create" || Folded(NextToken(sql, at)) != "virtual")
        return {};
    // TABLE [IF NOT EXISTS] [schema .] name USING module
    std::string token = NextToken(sql, at); // TABLE
    token = NextToken(sql, at);
    if (Folded(token) == "if") {
        NextToken(sql, at); // NOT
        NextToken(sql, at); // EXISTS
        token = NextToken(sql, at);
    }
    std::size_t after = at;
    if (NextToken(sql, after) == ".") {
        NextToken(sql, at);
        token = NextToken(sql, at);
    }
    std::string module;
    if (Folded(NextToken(sql, at)) == "using")
        module = NextToken(sql, at);
    return module.empty() ? "of an unknown kind" : module;
}

void AllowEngineFunctionForTests(const std::string& name)
{
    std::lock_guard lock(extraFunctionsMutex);
    extraFunctions.push_back(Folded(name));
}

void SetEngineTimeoutsForTests(int connectMs, int commandMs)
{
    connectTimeoutOverride.store(connectMs);
    commandTimeoutOverride.store(commandMs);
}

std::unique_ptr<Database> Database::Open(const std::string& absolutePath, const std::atomic<bool>* cancel)
{
    return Open(absolutePath, nullptr, cancel);
}

std::unique_ptr<Database> Database::OpenSameFile(const Database& first)
{
    return Open(first.path_, &first, nullptr);
}

void Database::FailReplaced(const std::string& path, bool sinceConnected)
{
    if (sinceConnected)
        ThrowLayerError(
            Translation::Fill(TRANSLATE("Database",
                                        "The database file %1 has been replaced by another file since the connection "
                                        "opened it, so its rows would not match what was read before; connect again to "
                                        "read the new file"),
                              {QuotedPath(path)}));
    ThrowLayerError(Translation::Fill(
        TRANSLATE("Database", "The database file %1 was replaced by another file while it was being opened; try again"),
        {QuotedPath(path)}));
}

std::unique_ptr<Database> Database::Open(const std::string& absolutePath, const Database* sameFileAs,
                                         const std::atomic<bool>* cancel)
{
    std::unique_ptr<Database> d(new Database);
    d->path_ = absolutePath;
    if (sameFileAs) {
        // The file was checked when the first connection opened it; it is not opened again here
        // (closing a descriptor of the file would drop the engine's locks on it in this process).
        if (IdentityOf(absolutePath) != sameFileAs->identity_)
            FailReplaced(absolutePath, true);
        d->identity_ = sameFileAs->identity_;
        d->walHeader_ = sameFileAs->walHeader_;
        d->access_ = sameFileAs->access_;
    } else {
        const DatabaseFileKind kind = CheckDatabaseFile(absolutePath);
        std::optional<FileIdentity> identity = IdentityOf(absolutePath);
        if (!identity)
            FailReplaced(absolutePath, false);
        d->identity_ = *identity;
        if (kind == DatabaseFileKind::Access)
            d->access_ = AccessCopy::For(absolutePath);
        else
            d->walHeader_ = HeaderSaysWal(absolutePath);
    }
    const WalOpenMode mode = ChooseWalOpenMode(absolutePath, d->walHeader_);

    d->timeoutMs_ = ConnectTimeoutMs();
    d->cancel_ = cancel; // a busy wait at connect gives up too when the program is ending
    // Read-only; a URI only when it is ours (EngineFileName, or an Access file's copy in the memdb
    // VFS), so a path is never taken for one.
    // No mutex of the connection's own: a connection is used by one thread at a time (the fetch's
    // by its worker, the others by the user-interface thread), and sqlite3_interrupt, the one call
    // made from another thread, takes none. So the fetch's sqlite3_column_* calls, three a cell,
    // lock no mutex.
    const int uri = mode == WalOpenMode::Plain ? 0 : SQLITE_OPEN_URI;
    int rc = d->access_ ? sqlite3_open_v2(d->access_->Uri().c_str(), &d->db_,
                                          SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr)
                        : sqlite3_open_v2(EngineFileName(absolutePath, mode).c_str(), &d->db_,
                                          SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | uri, nullptr);
    if (rc != SQLITE_OK) {
        if (!d->db_)
            ThrowLayerError(CannotOpen(absolutePath, TRANSLATE("Database", "out of memory")));
        d->Fail(rc);
    }
    sqlite3_extended_result_codes(d->db_, 1);
    ApplyEngineLimits(d->db_);
    sqlite3_busy_handler(d->db_, &Database::BusyHandler, d.get());
    rc = RegisterMidFunction(d->db_);
    if (rc != SQLITE_OK)
        d->Fail(rc);
    // Result columns named "A.EmployeeID", expressions by their text. The file comes from
    // elsewhere: its schema may not call functions with side effects, and nothing here writes.
    // The engine's temporary tables, indexes and sorts stay in memory: nothing is ever written to
    // a temporary folder.
    rc = sqlite3_exec(d->db_,
                      "PRAGMA short_column_names=OFF; PRAGMA full_column_names=ON; "
                      "PRAGMA trusted_schema=OFF; PRAGMA temp_store=MEMORY; PRAGMA query_only=ON;",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        d->Fail(rc);
    // Reading the schema now reports a locked or damaged file at connect time.
    rc = sqlite3_exec(d->db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        d->Fail(rc);
    d->Confine();
    // The engine opened the path after it was checked: the file it holds is the one checked only
    // if the path still names that file.
    if (IdentityOf(absolutePath) != d->identity_)
        FailReplaced(absolutePath, sameFileAs != nullptr);
    d->cancel_ = nullptr;
    d->timeoutMs_ = CommandTimeoutMs();
    return d;
}

Database::~Database()
{
    if (db_)
        sqlite3_close_v2(db_);
}

void Database::Confine()
{
    // Which tables are virtual, from the schema's text alone: no module is asked.
    sqlite3_stmt* tables = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT name, sql FROM sqlite_master WHERE type = 'table'", -1, &tables, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(tables)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(tables, 1));
        if (name && sql) {
            std::string module = VirtualTableModule(sql);
            if (!module.empty())
                virtualTables_[Folded(name)] = std::move(module);
        }
        rc = SQLITE_OK;
    }
    sqlite3_finalize(tables);
    if (rc != SQLITE_DONE)
        Fail(rc);
    // The schema cannot be changed through this connection, no virtual table module is left in it
    // (statements are prepared so that naming a virtual table fails, see Statement), and the
    // authorizer lets statements only read.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_drop_modules(db_, nullptr);
    sqlite3_set_authorizer(db_, &Database::Authorize, this);
}

int Database::Authorize(void* self, int action, const char* first, const char* second, const char*, const char* view)
{
    auto* d = static_cast<Database*>(self);
    const std::string where =
        view ? Translation::Fill(TRANSLATE("Database", "its view %1"), {view}) : TRANSLATE("Database", "the statement");
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        if (first) {
            auto found = d->virtualTables_.find(Folded(first));
            if (found != d->virtualTables_.end()) {
                d->refused_ = VirtualTableMessage(first, found->second);
                return SQLITE_DENY;
            }
        }
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        if (AllowedFunction(second))
            return SQLITE_OK;
        d->refused_ =
            Translation::Fill(TRANSLATE("Database", "%1 calls the function %2, which this program does not run"),
                              {where, second ? second : "?"});
        return SQLITE_DENY;
    // A change of the file is left to the connection, which is read-only and says so when the
    // statement runs; a statement that changes nothing then still reads as one that returns no
    // rows.
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_OK;
    case SQLITE_PRAGMA:
        // Never one of the settings that keep the file's content in its place.
        if (first && !ConnectionSetting(first))
            return SQLITE_OK;
        d->refused_ = Translation::Fill(TRANSLATE("Database", "%1 changes the setting %2 of the connection"),
                                        {where, first ? first : "?"});
        return SQLITE_DENY;
    default:
        d->refused_ = Translation::Fill(TRANSLATE("Database", "%1 asks for more than reading (engine action %2)"),
                                        {where, std::to_string(action)});
        return SQLITE_DENY;
    }
}

std::string Database::VirtualTableMessage(const std::string& table, const std::string& module)
{
    return Translation::Fill(TRANSLATE("Database",
                                       "its table %1 is a virtual table (%2), which this program does "
                                       "not read: it reads ordinary tables and views over them"),
                             {table, module});
}

bool Database::ImportMissingTable()
{
    if (!access_ || !db_)
        return false;
    static const char kPrefix[] = "no such table: ";
    const char* message = sqlite3_errmsg(db_);
    if (std::strncmp(message, kPrefix, sizeof kPrefix - 1) != 0)
        return false;
    std::string name = message + sizeof kPrefix - 1;
    if (name.rfind("main.", 0) == 0)
        name = name.substr(5);
    // The answer is held while its rows are copied: it takes its share of the memory cap as the
    // client-side rows of an open do.
    return access_->Import(name, LargestValueBytes(), StoreBytes(), cancel_);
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
        std::snprintf(generic, sizeof generic, "%08X", static_cast<unsigned>(rc));
        engine = Translation::Fill(TRANSLATE("Database", "Unspecified error %1"), {generic});
    }
    const std::string file = QuotedPath(path_);
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        if (timedOut_)
            return LayerMessage(Translation::Fill(TRANSLATE("Database",
                                                            "The database file %1 is locked by another "
                                                            "program; gave up after waiting %2"),
                                                  {file, Seconds(timeoutMs_)}));
        return LayerMessage(Translation::Fill(
            TRANSLATE("Database", "The database file %1 is locked by another program (%2)"), {file, engine}));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return LayerMessage(Translation::Fill(
            TRANSLATE("Database", "The database file %1 is damaged and cannot be read (%2)"), {file, engine}));
    case SQLITE_CANTOPEN:
        return LayerMessage(
            Translation::Fill(TRANSLATE("Database", "The database file %1 cannot be opened (%2)"), {file, engine}));
    case SQLITE_IOERR:
        return LayerMessage(
            Translation::Fill(TRANSLATE("Database", "The database file %1 could not be read (%2)"), {file, engine}));
    case SQLITE_READONLY:
        if (rc == SQLITE_READONLY_ROLLBACK || rc == SQLITE_READONLY_RECOVERY)
            return LayerMessage(
                Translation::Fill(TRANSLATE("Database",
                                            "The database file %1 was left half-written by another program and must be "
                                            "repaired by a program that may write it; this program only reads it (%2)"),
                                  {file, engine}));
        if (rc == SQLITE_READONLY_DIRECTORY || rc == SQLITE_READONLY_CANTINIT || rc == SQLITE_READONLY_CANTLOCK)
            return LayerMessage(Translation::Fill(
                TRANSLATE("Database",
                          "The database file %1 cannot be read: it keeps its latest changes in files "
                          "beside it (%2 and %3), and they are missing or cannot be used, while this "
                          "program creates and changes nothing in the folder; open the file once with a "
                          "program that may change it, then try again (%4)"),
                {file, QuotedPath(path_ + "-wal"), QuotedPath(path_ + "-shm"), engine}));
        return LayerMessage(Translation::Fill(
            TRANSLATE("Database", "The database file %1 is opened read-only and cannot be changed (%2)"),
            {file, engine}));
    case SQLITE_AUTH:
        return LayerMessage(
            Translation::Fill(TRANSLATE("Database", "The database file %1 cannot be read by this program: %2"),
                              {file, refused_.empty() ? engine : refused_}));
    case SQLITE_NOMEM:
        return TRANSLATE("Database", "out of memory");
    case SQLITE_INTERRUPT:
        return TRANSLATE("Database", "The statement was stopped");
    default:
        break;
    }
    // What the authorizer refused (a function is refused as an error of the statement).
    if (engine.rfind("not authorized", 0) == 0 && !refused_.empty())
        return LayerMessage(Translation::Fill(
            TRANSLATE("Database", "The database file %1 cannot be read by this program: %2"), {file, refused_}));
    // A virtual table is not found when a statement names it (see Statement).
    static const char kNoSuchTable[] = "no such table: ";
    if (engine.rfind(kNoSuchTable, 0) == 0) {
        std::string name = engine.substr(sizeof kNoSuchTable - 1);
        if (name.rfind("main.", 0) == 0)
            name = name.substr(5);
        auto found = virtualTables_.find(Folded(name));
        if (found != virtualTables_.end())
            return LayerMessage(
                Translation::Fill(TRANSLATE("Database", "The database file %1 cannot be read by this program: %2"),
                                  {file, VirtualTableMessage(name, found->second)}));
    }
    if (const std::string table = MissingTable(engine); !table.empty() && !access_)
        return LayerMessage(NoSuchTable(path_, table, Tables(), false));
    return LayerMessage(engine);
}

std::vector<std::string> Database::Tables() const
{
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(
            db_,
            "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' "
            "ESCAPE '\\' ORDER BY name",
            -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return names;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW)
        if (const unsigned char* name = sqlite3_column_text(stmt, 0))
            names.emplace_back(reinterpret_cast<const char*>(name));
    sqlite3_finalize(stmt);
    return names;
}

void Database::Fail(int rc) const
{
    throw DataError(ErrorMessage(rc),
                    (rc & 0xff) == SQLITE_NOMEM ? DataError::Kind::OutOfMemory : DataError::Kind::Failure);
}
