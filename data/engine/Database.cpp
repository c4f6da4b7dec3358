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
#include <cstdio>
#include <cstring>
#include <thread>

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

} // namespace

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
    return access_->Import(name, LargestValueBytes(), cancel_);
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
    case SQLITE_NOMEM:
        return TRANSLATE("Database", "out of memory");
    case SQLITE_INTERRUPT:
        return TRANSLATE("Database", "The statement was stopped");
    default:
        if (const std::string table = MissingTable(engine); !table.empty() && !access_)
            return LayerMessage(NoSuchTable(path_, table, Tables(), false));
        return LayerMessage(engine);
    }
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
