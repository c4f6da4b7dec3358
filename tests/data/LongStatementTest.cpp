// A statement that runs for long, or forever: it runs while the user-interface thread's queue
// keeps running, it stops when the program is asked to end, a second statement asked for
// meanwhile on the same connection starts nothing, and the engine's temporary data never goes to
// a file in a temporary folder.
#include "tests/support/DataTestSupport.h"

#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// A table that never ends: the count over three copies of it runs forever.
const char* const kEndlessTable = "CREATE VIEW employeeterritories AS WITH RECURSIVE r(EmployeeID, TerritoryID) AS "
                                  "(SELECT 1,'x' UNION ALL SELECT EmployeeID+1, TerritoryID FROM r) SELECT * FROM r";

} // namespace

TEST(LongStatement, AnEndlessCountLetsTheQueueRunRefusesASecondStatementAndStopsWhenTheProgramEnds)
{
    TempDir dir;
    RunSql(dir / "db1.mdb", kEndlessTable);
    Watchdog watchdog(30);
    QueueScope scope;
    DataModule data;

    // Work posted while the count runs, as a timer's ticks and a second press reach the window.
    int ticks = 0;
    bool secondRefused = false;
    std::atomic<bool> secondReturned{false};
    bool secondReturnedBeforeEnd = false;
    std::thread poster([&] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            scope.queue.Post([&] { ++ticks; });
        }
        scope.queue.Post([&] {
            try {
                data.command->Execute();
            } catch (const EAbort&) {
                secondRefused = true;
            }
            secondReturned = true;
        });
        for (int i = 0; i < 500 && !secondReturned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        secondReturnedBeforeEnd = secondReturned;
        scope.queue.RequestEnd();
    });
    EXPECT_THROW(data.command->Execute(), EAbort);
    poster.join();
    EXPECT_EQ(ticks, 5);
    EXPECT_TRUE(secondReturnedBeforeEnd);
    EXPECT_TRUE(secondRefused);
    EXPECT_TRUE(data.connection->Connected());
}

// A count that takes a while (eight million rows): work already queued runs while it counts, a
// fetch's notification only after it, and its result, or its error, comes back to the caller.
TEST(LongStatement, AStatementReturnsItsResultOrErrorWhileTheQueueRuns)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 200);
    Watchdog watchdog(120);
    QueueScope scope;
    DataModule data;
    bool ranDuringCount = false;
    bool notified = false;
    scope.queue.Post([&] { ranDuringCount = true; });
    scope.queue.PostNotification([&] { notified = true; });

    _RecordsetPtr count = data.command->Execute();
    Variant first = Variant::Integer(0);
    EXPECT_EQ(VarToInt32(count->Fields()->Item(first)->Value()), 8000000);
    EXPECT_TRUE(ranDuringCount);
    // A fetch's notification waits for the statement's end.
    EXPECT_FALSE(notified);
    scope.queue.Pump();
    EXPECT_TRUE(notified);

    data.command->SetCommandText("select count(*) from no_such_table");
    EXPECT_NE(MessageOf([&] { data.command->Execute(); }).find("no_such_table"), std::string::npos);
    // The connection takes the next statement after a failed one.
    data.command->SetCommandText("select count(*) from employeeterritories");
    EXPECT_EQ(VarToInt32(data.command->Execute()->Fields()->Item(first)->Value()), 200);
}

// Statements whose temporary data outgrows the engine's page cache many times: a sort, an index
// built for a join, a distinct set, and the three copies of a table that never ends (stopped after
// a while). None of them may create a file in the temporary folder.
TEST(LongStatement, TemporaryDataNeverGoesToATemporaryFolder)
{
    TempDir dir;
    RunSql(dir / "db1.mdb",
           "CREATE TABLE employeeterritories(EmployeeID INTEGER, TerritoryID TEXT);"
           "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM r WHERE i<200000) "
           "INSERT INTO employeeterritories SELECT i, printf('%08d', (i*7919)%200000) || hex(randomblob(40)) FROM r;"
           "CREATE VIEW endless AS WITH RECURSIVE r(EmployeeID, TerritoryID) AS "
           "(SELECT 1,hex(randomblob(40)) UNION ALL SELECT EmployeeID+1, TerritoryID FROM r) SELECT * FROM r;");
    const fs::path temp = dir / "temp";
    fs::create_directory(temp);
    char* const previous = sqlite3_temp_directory;
    sqlite3_temp_directory = sqlite3_mprintf("%s", temp.c_str());
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, temp.c_str(), IN_CREATE | IN_MODIFY), 0);

    Watchdog watchdog(120);
    QueueScope scope;
    DataModule data;
    const char* const statements[] = {
        "select count(*) from (select TerritoryID from employeeterritories order by TerritoryID)",
        "select count(*) from employeeterritories A, employeeterritories B where A.TerritoryID = B.TerritoryID",
        "select count(distinct TerritoryID) from employeeterritories",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        data.command->SetCommandText(sql);
        EXPECT_NO_THROW(data.command->Execute());
    }
    // The endless one until its temporary table has grown well past the cache (about 50 MB).
    data.command->SetCommandText("select count(A.EmployeeID) from endless A, endless b, endless C");
    std::thread ender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        scope.queue.RequestEnd();
    });
    EXPECT_THROW(data.command->Execute(), EAbort);
    ender.join();

    char events[4096];
    const ssize_t n = read(watch, events, sizeof events);
    EXPECT_LE(n, 0) << "the engine created or wrote a file in the temporary folder";
    EXPECT_TRUE(fs::is_empty(temp));
    close(watch);
    sqlite3_free(sqlite3_temp_directory);
    sqlite3_temp_directory = previous;
}

// A count whose temporary data outgrows the engine's heap cap (a distinct set of a million texts,
// kept in memory): it ends with the engine's out-of-memory error, and the connection takes the
// next statement.
TEST(LongStatement, ACountThatOutgrowsTheEnginesHeapEndsWithTheOutOfMemoryError)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 1000);
    QueueScope scope;
    DataModule data;
    data.command->SetCommandText("select count(*) from (select distinct A.TerritoryID || B.TerritoryID "
                                 "from employeeterritories A, employeeterritories B)");
    std::string message;
    {
        EngineHeapLimit limit(8 << 20);
        message = MessageOf([&] { data.command->Execute(); });
    }
    EXPECT_NE(message.find("out of memory"), std::string::npos) << message;
    data.command->SetCommandText("select count(*) from employeeterritories");
    EXPECT_EQ(VarToInt32(data.command->Execute()->Fields()->Item(Variant::Integer(0))->Value()), 1000);
}
