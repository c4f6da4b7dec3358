// A row whose values the engine takes long to build: closing the fetch, or opening it again,
// returns at once while the engine is still inside the row, and nothing of the closed fetch
// arrives afterwards.
#include "tests/support/DataTestSupport.h"

#include "data/AsyncFetch.h"
#include "data/MemoryCap.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;

// Ends the test program if the scope is not left within the time given: a hang fails the run
// instead of stalling it.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!left_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "watchdog: still waiting after %lld s\n", static_cast<long long>(limit.count()));
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        left_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable left_;
    bool done_ = false;
    std::thread thread_;
};

class CapScope {
public:
    explicit CapScope(const MemoryCap& cap) { ApplyMemoryCap(cap); }
    ~CapScope() { ApplyMemoryCap(MemoryCap{}); }
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// A view of four kilobytes that gives every row a territory of 50,000,000 bytes: the program's
// statement names it 28 times, and the engine builds each copy in one go, with no point at which
// it looks at an interrupt.
TEST(HugeRow, CloseAndASecondOpenReturnAtOnceWhileTheEngineBuildsTheRow)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under ThreadSanitizer the 50 MB values are built so slowly that the three rows outlast "
                    "the run (over 90 s); the other close tests cover the hand-over to the workers there";
#endif
    // The cap of a desktop with 16 GB: the engine builds values up to 64 MB, so the 50 MB ones are
    // built in full before the fetch refuses them.
    CapScope scope(MemoryCapFor(16 * kGiB));
    TempDir dir;
    RunSql(dir / "db1.mdb", "CREATE VIEW employeeterritories AS "
                            "SELECT 1 AS EmployeeID, printf('%.*c', 50000000, 'x') AS TerritoryID");
    fs::current_path(dir.Path());
    QueueScope qs;
    DataModule dm;
    FetchLog log;
    Record(*dm.query, log);
    dm.query->SetExecuteOptions({eoAsyncFetchNonBlocking});

    for (const char* what : {"close", "second open"}) {
        SCOPED_TRACE(what);
        dm.query->Open();
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the worker is inside the row
        ASSERT_TRUE(dm.query->Fetching());
        {
            Watchdog watchdog(std::chrono::seconds(5));
            const auto start = std::chrono::steady_clock::now();
            dm.query->Close();
            if (std::string(what) == "second open")
                dm.query->Open();
            EXPECT_LT(SecondsSince(start), 1.0);
        }
        if (std::string(what) == "close") {
            qs.queue.WaitAndPump(300);
            EXPECT_TRUE(log.notes.empty()) << "a notification of the closed fetch reached a handler";
        }
    }
    // The open that replaced the closed one runs to its end: the value is refused by its column,
    // and only that fetch reports.
    ASSERT_TRUE(qs.PumpUntil([&] { return log.Completed(); }));
    EXPECT_EQ(log.completions, 1);
    const std::string& error = log.notes.back().error;
    EXPECT_NE(error.find("column A.TerritoryID in row 1"), std::string::npos) << error;
    dm.query->Close();
    // The workers of the closed fetches end on their own once their step does.
    EXPECT_TRUE(FetchState::WaitForWorkers(std::chrono::seconds(120)));
}
