// The provider in the Jet provider's place: the connection string read, the database file opened,
// statements run to their end.
#include "data/engine/FileProvider.h"

#include "core/CaseInsensitive.h"
#include "core/WorkerCall.h"
#include "data/DataError.h"
#include "data/LayerMessage.h"
#include "data/engine/ConnectionString.h"
#include "data/engine/Database.h"
#include "data/engine/Statement.h"

#include <atomic>
#include <filesystem>

std::unique_ptr<FileProvider> FileProvider::Connect(const std::string& connectionString, const std::string& provider)
{
    ConnectionStringFields fields = ParseConnectionString(connectionString);
    std::string named = fields.Find("Provider").value_or("");
    if (named.empty())
        named = provider;
    if (named.empty())
        ThrowLayerError(TRANSLATE("Database", "Provider cannot be found: the connection string names no provider"));
    if (!EqualNoCase(named, kJetProvider))
        ThrowLayerError(Translation::Fill(
            TRANSLATE("Database", "Provider cannot be found: \"%1\" is not installed; the provider here is \"%2\""),
            {named, kJetProvider}));
    std::string source = fields.Find("Data Source").value_or("");
    if (source.empty())
        ThrowLayerError(TRANSLATE("Database", "The connection string names no database file (Data Source)"));
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(source, ec);
    if (ec)
        ThrowLayerError(Translation::Fill(TRANSLATE("Database", "The database file %1 cannot be found: %2"),
                                          {QuotedPath(source), ec.message()}));
    // Opening may wait for a lock on the file: on a worker, as a statement runs, so that the window
    // goes on meanwhile, and ending the program ends the wait.
    std::unique_ptr<Database> db;
    std::atomic<bool> stopping{false};
    CallOnWorker([&] { db = Database::Open(path.string(), &stopping); }, [&] { stopping.store(true); });
    return std::unique_ptr<FileProvider>(new FileProvider(std::move(db)));
}

FileProvider::FileProvider(std::unique_ptr<Database> db) : db_(std::move(db)) {}

FileProvider::~FileProvider() = default;

std::unique_ptr<Database> FileProvider::SecondConnection() const
{
    return Database::OpenSameFile(*db_);
}

void FileProvider::OnWorker(Database& db, const std::function<void()>& work)
{
    // The connection runs one statement at a time: a second one asked for while the first runs
    // (from something the wait let through) starts nothing.
    if (running_)
        throw DataError(TRANSLATE("Database", "The connection is running a statement"), DataError::Kind::Stopped);
    running_ = true;
    std::atomic<bool> stopping{false};
    db.SetCancelFlag(&stopping);
    struct Reset {
        FileProvider& p;
        Database& db;
        ~Reset()
        {
            db.SetCancelFlag(nullptr);
            p.running_ = false;
        }
    } reset{*this, db};
    CallOnWorker(work, [&] {
        stopping.store(true);
        db.Interrupt();
    });
}

std::unique_ptr<Statement> FileProvider::Prepare(Database& db, const std::string& sql)
{
    if (!db.CopiesTables())
        return std::make_unique<Statement>(db, sql);
    std::unique_ptr<Statement> statement;
    OnWorker(db, [&] { statement = std::make_unique<Statement>(db, sql); });
    return statement;
}

FileProvider::Result FileProvider::Run(const std::string& sql)
{
    Result result;
    OnWorker(*db_, [&] { result = RunHere(sql); });
    return result;
}

FileProvider::Result FileProvider::RunHere(const std::string& sql)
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
