// The data components as the main window's definition sets them up, and the fetch's recorder.
#include "tests/support/DataTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

// Builds the data components for a test, records what a query's fetch reports, and ends a test run
// that hangs. The value helpers wrap plain values as the property values that DataModule feeds to
// its four components before binding and loading them. Record then hooks a query's events to a
// FetchLog, and PumpUntil runs the hand-pumped queue in waits of 20 ms until a condition on such
// results holds. It tests the condition before the clock, so one that already holds succeeds
// whatever the time-out. Watchdog works apart from these, on its own thread.
bool QueueScope::PumpUntil(const std::function<bool()>& pred, int timeoutMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        queue.WaitAndPump(20);
    }
    return true;
}

TPropValue IntegerValue(std::int64_t v)
{
    TPropValue p;
    p.kind = TPropValue::Integer;
    p.integer = v;
    return p;
}

TPropValue BooleanValue(bool v)
{
    TPropValue p;
    p.kind = TPropValue::Boolean;
    p.boolean = v;
    return p;
}

TPropValue StringValue(const std::string& v)
{
    TPropValue p;
    p.kind = TPropValue::String;
    p.text = v;
    return p;
}

TPropValue IdentValue(const std::string& v)
{
    TPropValue p;
    p.kind = TPropValue::Ident;
    p.text = v;
    return p;
}

TPropValue ListValue(std::vector<std::string> v)
{
    TPropValue p;
    p.kind = TPropValue::StringList;
    p.items = std::move(v);
    return p;
}

DataModule::DataModule(std::string connectionString, bool connected)
{
    // The root is the owner of all four components and its destructor destroys them, so the
    // module's plain pointers are never deleted here and must not be used once the module is gone.
    connection = new TADOConnection(&root);
    connection->SetName("ADOConnection1");
    connection->SetLoading(true);
    connection->SetProperty("Connected", BooleanValue(connected));
    connection->SetProperty("ConnectionString", StringValue(connectionString));
    connection->SetProperty("LoginPrompt", BooleanValue(false));
    connection->SetProperty("Mode", IdentValue("cmShareDenyNone"));
    connection->SetProperty("Provider", StringValue(kJetProvider));
    connection->SetProperty("Left", IntegerValue(16));
    connection->SetProperty("Top", IntegerValue(8));

    query = new TADOQuery(&root);
    query->SetName("ADOQuery1");
    query->SetLoading(true);
    query->SetProperty("Connection", IdentValue("ADOConnection1"));
    query->SetProperty("CursorType", IdentValue("ctStatic"));
    query->SetProperty("LockType", IdentValue("ltBatchOptimistic"));
    query->SetProperty("Parameters", ListValue({}));
    query->SetProperty("SQL.Strings", ListValue(ProgramDefinitionTexts().rowQueryLines));
    query->SetProperty("Left", IntegerValue(48));
    query->SetProperty("Top", IntegerValue(8));

    source = new TDataSource(&root);
    source->SetName("DataSource1");
    source->SetLoading(true);
    source->SetProperty("DataSet", IdentValue("ADOQuery1"));
    source->SetProperty("Left", IntegerValue(80));
    source->SetProperty("Top", IntegerValue(8));

    command = new TADOCommand(&root);
    command->SetName("ADOCommand1");
    command->SetLoading(true);
    command->SetProperty("CommandText", StringValue(ProgramDefinitionTexts().countText));
    command->SetProperty("Connection", IdentValue("ADOConnection1"));
    command->SetProperty("Parameters", ListValue({}));
    command->SetProperty("Left", IntegerValue(112));
    command->SetProperty("Top", IntegerValue(8));

    // Settings such as Connection hold only a component's name, so they are resolved once all four
    // components exist. Loaded gets a second pass, so that it does not run on one component while
    // a later one is still unbound.
    for (TComponent* c : root.Components())
        c->ResolveReferences();
    for (TComponent* c : root.Components())
        c->Loaded();
}

std::vector<int> FetchLog::Progress() const
{
    std::vector<int> p;
    for (const Note& n : notes)
        if (n.kind == "progress")
            p.push_back(n.progress);
    return p;
}

// The handlers keep a reference to log and the plain link pointer, so both must outlive the
// query's last notification. Handlers bound to these three events before are replaced.
void Record(TADOQuery& query, FetchLog& log, const CountingLink* link)
{
    query.OnFetchProgress = [&log, link](TCustomADODataSet*, int progress, int, TEventStatus& status) {
        FetchLog::Note n;
        n.kind = "progress";
        n.progress = progress;
        n.statusIn = EventStatusToAdo(status);
        n.linkRows = link ? link->rows : 0;
        log.notes.push_back(n);
        // Set after the note is taken, so statusIn holds the status that came in and not this
        // answer.
        status = TEventStatus::esCancel;
    };
    query.OnFetchComplete = [&log, link](TCustomADODataSet*, const Error* error, TEventStatus& status) {
        FetchLog::Note n;
        n.kind = "complete";
        n.statusIn = EventStatusToAdo(status);
        n.linkRows = link ? link->rows : 0;
        // Without an error the note keeps its defaults, an empty text and number 0.
        if (error) {
            n.error = error->Description;
            n.errorNumber = error->Number;
        }
        log.notes.push_back(n);
        ++log.completions;
    };
    query.OnNotificationAnswered = [&log](const char* notification, HRESULT, int status) {
        log.answers.emplace_back(notification, status);
    };
}

Watchdog::Watchdog(int seconds)
    : thread_([this, seconds] {
          std::unique_lock lock(mutex_);
          // The predicate covers a disarm that comes before the wait begins as well as spurious
          // wake-ups; the result is false only if the time ran out with disarmed_ still unset.
          if (!cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return disarmed_; })) {
              std::fprintf(stderr, "FAILED: the test hung for %d s\n", seconds);
              std::fflush(stderr);
              // Leaves at once with status 2, running no destructors or exit handlers, which could
              // block on whatever hangs. That is why the message is flushed by hand first.
              std::_Exit(2);
          }
      })
{
}

Watchdog::~Watchdog()
{
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the thread's
        // check and its sleep. The lock must be released before the join, because the thread needs
        // the mutex to return from its wait.
        std::lock_guard lock(mutex_);
        disarmed_ = true;
    }
    cv_.notify_all();
    thread_.join();
}
