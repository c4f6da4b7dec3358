// A row the engine takes seconds to build, with no point in it at which the engine looks at an
// interrupt (a row of huge values is one): closing the fetch, or opening it again, returns while
// the engine is still inside the row, and nothing of the closed fetch arrives afterwards.
#include "tests/support/DataTestSupport.h"

#include "data/engine/Database.h"
#include "data/fetch/Fetch.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// slow_value(x): x, after 700 ms in which the engine cannot be interrupted, as it cannot while it
// builds a huge value. Every connection opened in the scope has it (harmless, so a view may use it).
std::atomic<int> slowCalls{0};

void SlowValue(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    ++slowCalls;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    sqlite3_result_value(ctx, argv[0]);
}

int AddSlowValue(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_create_function_v2(db, "slow_value", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, SlowValue, nullptr,
                                      nullptr, nullptr);
}

class SlowValueScope {
public:
    SlowValueScope()
    {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(AddSlowValue));
        AllowEngineFunctionForTests("slow_value");
    }
    ~SlowValueScope() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(AddSlowValue)); }
};

} // namespace

// A row of the program's statement over the view below takes the engine well over a second, nearly
// all of it inside calls it cannot interrupt.
TEST(UninterruptibleRow, CloseAndASecondOpenReturnWhileTheEngineIsStillInsideTheRow)
{
    SlowValueScope slow;
    TempDir dir;
    RunSql(dir / "db1.mdb",
           "CREATE VIEW employeeterritories AS SELECT 1 AS EmployeeID, slow_value('01581') AS TerritoryID");
    fs::current_path(dir.Path());
    QueueScope qs;
    DataModule dm;
    FetchLog log;
    Record(*dm.query, log);
    dm.query->SetExecuteOptions({eoAsyncFetchNonBlocking});

    for (const char* what : {"close", "second open"}) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(Fetch::WaitForWorkers(std::chrono::seconds(60))); // the earlier row's worker
        slowCalls = 0;
        dm.query->Open();
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the worker is inside the row
        ASSERT_TRUE(dm.query->Fetching());
        ASSERT_GE(slowCalls.load(), 1);
        {
            // A close that waited for the row would still return, seconds later: the watchdog
            // only keeps a hang from stalling the run.
            Watchdog watchdog(60);
            dm.query->Close();
            // Returned while the closed fetch's worker is still inside the row.
            EXPECT_EQ(Fetch::WorkersRunning(), 1);
            if (std::string(what) == "second open")
                dm.query->Open();
        }
        if (std::string(what) == "close") {
            qs.queue.WaitAndPump(300);
            EXPECT_TRUE(log.notes.empty()) << "a notification of the closed fetch reached a handler";
        }
    }
    // The open that replaced the closed one runs to its end, and only that fetch reports.
    ASSERT_TRUE(qs.PumpUntil([&] { return log.Completed(); }));
    EXPECT_EQ(log.completions, 1);
    EXPECT_EQ(log.notes.back().error, "");
    EXPECT_EQ(dm.query->RecordCount(), 1);
    dm.query->Close();
    // The workers of the closed fetches end on their own once their step does.
    EXPECT_TRUE(Fetch::WaitForWorkers(std::chrono::seconds(60)));
    EXPECT_EQ(Fetch::WorkersRunning(), 0);
}
