// One read-only SQLite connection to the database file (or to the in-memory copy of an Access
// file, whose tables are copied as statements first name them): opened after the file is checked,
// with `mid` registered and the result columns named as "A.EmployeeID", "mid(A.TerritoryID,1,1)",
// ...; a busy wait bounded by the time-outs; temporary data kept in memory, never in a file; and the
// layer's message for each of the engine's failures. The file comes from elsewhere: statements
// reach its ordinary tables and views over them, never a virtual table's code (full-text, R-tree
// and the like), and call no function but the engine's own and `mid`.
#pragma once

#include "data/engine/FileIdentity.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
class AccessCopy;

// The busy time-outs: 15 s while connecting (the connection's time-out), 30 s for statements (the
// command's). Tests may shorten them; 0 restores the default.
void SetEngineTimeoutsForTests(int connectMs, int commandMs);
// Lets connections opened afterwards call a function a test added to the engine (beside the
// engine's own and `mid`).
void AllowEngineFunctionForTests(const std::string& name);

class Database {
public:
    // Checks the file (it exists, is a file, is not empty, is an SQLite or Access database, can be
    // read), opens it read-only without creating anything beside it (an Access file: its in-memory
    // copy), registers `mid`, sets the column naming and reads the schema, waiting up to the
    // connect time-out for a lock to go. DataError naming what went wrong.
    // A set *cancel ends a wait for a lock at once (the program is ending). An Access file is not
    // read here beyond its header: its tables are copied when statements first name them.
    static std::unique_ptr<Database> Open(const std::string& absolutePath, const std::atomic<bool>* cancel = nullptr);
    // A second connection to the very file that `first` has open. DataError when its path now
    // names another file (one renamed or copied over it, a link pointed elsewhere).
    static std::unique_ptr<Database> OpenSameFile(const Database& first);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* Handle() const { return db_; }
    const std::string& Path() const { return path_; }

    // While set, a busy wait gives up as soon as *flag is true (a closing fetch).
    void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
    // Stops the statement running on this connection (from any thread).
    void Interrupt();

    // After a statement failed to prepare: copies the table it lacks from the Access file when the
    // file has it; true when it did, so that preparing again may work. DataError when the
    // table cannot be read.
    bool ImportMissingTable();
    // Whether preparing a statement may copy a table from an Access file (through its reader).
    bool CopiesTables() const { return access_ != nullptr; }

    // Throws DataError for result code rc of the last call on this connection.
    [[noreturn]] void Fail(int rc) const;
    // The layer's message for result code rc of the last call on this connection.
    std::string ErrorMessage(int rc) const;
    // The file's tables and views, by name, without the engine's own.
    std::vector<std::string> Tables() const;

private:
    Database() = default;
    static std::unique_ptr<Database> Open(const std::string& absolutePath, const Database* sameFileAs,
                                          const std::atomic<bool>* cancel);
    [[noreturn]] static void FailReplaced(const std::string& path, bool sinceConnected);
    static int BusyHandler(void* self, int count);
    // What a statement may do: read ordinary tables and views and call the engine's own functions
    // and `mid`; a change of the file is left to the read-only connection to refuse; anything
    // else (a virtual table, attaching another file, changing the connection's own settings) is
    // refused and noted in refused_.
    static int Authorize(void* self, int action, const char* first, const char* second, const char* schema,
                         const char* view);
    // After the schema is read: the file's virtual tables (never read, see Open) and the
    // connection's limits on what a statement may reach.
    void Confine();
    static std::string VirtualTableMessage(const std::string& table, const std::string& module);

    sqlite3* db_ = nullptr;
    std::string path_;
    FileIdentity identity_;  // the file this connection reads
    bool walHeader_ = false; // its header said write-ahead-log mode when it was first opened
    int timeoutMs_ = 0;
    bool timedOut_ = false;
    std::chrono::steady_clock::time_point busySince_;
    const std::atomic<bool>* cancel_ = nullptr;
    std::shared_ptr<AccessCopy> access_;
    std::map<std::string, std::string> virtualTables_; // folded name -> its module, as the schema says
    std::string refused_;                              // what the authorizer refused last
};

// The module of a table whose schema text is sql ("fts5" for "CREATE VIRTUAL TABLE t USING
// fts5(...)"), or "" when it is an ordinary table.
std::string VirtualTableModule(const std::string& sql);
