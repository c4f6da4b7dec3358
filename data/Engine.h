// The database engine in the provider's place: read-only SQLite connections to the file that the
// connection string names, with `mid` registered and the result columns named as "A.EmployeeID",
// "mid(A.TerritoryID,1,1)", ... Every failure becomes an EOleException with a message that says
// what went wrong.
#pragma once

#include "data/Variant.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The provider that the engine serves.
inline constexpr const char* kJetProvider = "Microsoft.Jet.OLEDB.4.0";

// A message as the layer reports it: trailing blanks, line breaks and full stops removed.
std::string LayerMessage(std::string text);

// The busy time-outs: 15 s while connecting (the connection's time-out), 30 s for statements (the
// command's). Tests may shorten them; 0 restores the default.
void SetEngineTimeoutsForTests(int connectMs, int commandMs);
int ConnectTimeoutMs();
int CommandTimeoutMs();

// One read-only SQLite connection.
class Database {
public:
    // Checks the file (it exists, is a file, is not empty, is an SQLite database, can be read),
    // opens it read-only, registers `mid`, sets the column naming and reads the schema, waiting up
    // to the connect time-out for a lock to go. EOleException naming what went wrong.
    static std::unique_ptr<Database> Open(const std::string& absolutePath);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* Handle() const { return db_; }
    const std::string& Path() const { return path_; }

    // While set, a busy wait gives up as soon as *flag is true (a closing fetch).
    void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
    // Stops the statement running on this connection (from any thread).
    void Interrupt();

    // Throws EOleException for result code rc of the last call on this connection.
    [[noreturn]] void Fail(int rc) const;
    // The layer's message for result code rc of the last call on this connection.
    std::string ErrorMessage(int rc) const;

private:
    Database() = default;
    static int BusyHandler(void* self, int count);

    sqlite3* db_ = nullptr;
    std::string path_;
    int timeoutMs_ = 0;
    bool timedOut_ = false;
    std::chrono::steady_clock::time_point busySince_;
    const std::atomic<bool>* cancel_ = nullptr;
};

// One prepared statement with its distinct result-column names.
class Statement {
public:
    // Prepares sql (one statement; text after it other than blanks and comments is refused).
    Statement(Database& db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* Handle() const { return stmt_; }
    Database& Db() const { return db_; }
    const std::vector<std::string>& ColumnNames() const { return names_; }
    // Steps once: true for a row, false at the end; EOleException on failure.
    bool Step();
    Variant Column(int i) const;

private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<std::string> names_;
};

// The connection component's open connection to the database that the connection string names.
class Engine {
public:
    // Reads the connection string; the provider is the string's, else the component's. The
    // database file is the string's Data Source, resolved against the current directory now.
    static std::unique_ptr<Engine> Connect(const std::string& connectionString, const std::string& provider);

    const std::string& Path() const { return db_->Path(); }
    Database& Db() { return *db_; }

    struct Result {
        std::vector<std::string> names;
        std::vector<std::vector<Variant>> rows;
    };
    // Runs a statement to its end.
    Result Run(const std::string& sql);

private:
    explicit Engine(std::unique_ptr<Database> db) : db_(std::move(db)) {}
    std::unique_ptr<Database> db_;
};
