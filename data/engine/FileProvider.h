// The provider over a local database file, in the Jet provider's place: it takes a connection
// string that names Microsoft.Jet.OLEDB.4.0 and a database file, opens that file read-only (an
// SQLite file as it is, an Access file through its in-memory copy, Database.h), and runs
// statements on it to their end. A connection component holds one while it is connected.
#pragma once

#include "data/Variant.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Database;
class Statement;

// The provider that this one serves.
inline constexpr const char* kJetProvider = "Microsoft.Jet.OLEDB.4.0";

class FileProvider {
public:
    // Reads the connection string; the provider is the string's, else the component's. The
    // database file is the string's Data Source, resolved against the current directory now.
    // DataError for another provider, no Data Source, or a file that cannot be opened.
    static std::unique_ptr<FileProvider> Connect(const std::string& connectionString, const std::string& provider);
    ~FileProvider();

    // Another connection to the file this one has open (a fetch's); DataError when its path
    // now names another file.
    std::unique_ptr<Database> SecondConnection() const;

    struct Result {
        std::vector<std::string> names;
        std::vector<std::vector<Variant>> rows;
    };
    // Runs a statement to its end, on a worker thread while the calling user-interface thread
    // keeps its events running (see CallOnWorker). When the program is asked to end meanwhile the
    // statement is stopped and CallOnWorker's silent exception thrown; a statement asked for while
    // another one runs on this connection is refused with a DataError of the kind Stopped.
    Result Run(const std::string& sql);

    // Prepares sql on db, one of this provider's connections. Over an Access file preparing may
    // copy a table through the reader helper: then it runs on a worker as Run does, with the same
    // stopped cases.
    std::unique_ptr<Statement> Prepare(Database& db, const std::string& sql);

private:
    explicit FileProvider(std::unique_ptr<Database> db);
    // Runs work on a worker while the calling thread's events go on, one at a time on this
    // provider; the program ending stops what runs on db.
    void OnWorker(Database& db, const std::function<void()>& work);
    Result RunHere(const std::string& sql);
    std::unique_ptr<Database> db_;
    bool running_ = false;
};
