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

} // namespace

// The huge value, and the cap under which the engine builds it in full (it is over the largest
// value the fetch reads, and within twice that, the engine's own limit). Under a sanitizer every
// growth of such a value is a fresh copy of it, so a smaller one keeps the row as long to build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::uint64_t kValueBytes = 10'000'000;
constexpr std::uint64_t kUsable = 4 * kGiB; // the largest read 7.3 MiB, the engine's limit 14.5 MiB
#else
constexpr std::uint64_t kValueBytes = 50'000'000;
constexpr std::uint64_t kUsable = 16 * kGiB; // the largest read 29.8 MiB, the engine's limit 59.5 MiB
#endif

// A view of four kilobytes that gives every row a huge territory: the program's statement names
// it 28 times, and the engine builds each copy in one go, with no point at which it looks at an
// interrupt.
TEST(HugeRow, CloseAndASecondOpenReturnWhileTheEngineIsStillInsideTheRow)
{
    CapScope scope(MemoryCapFor(kUsable));
    ASSERT_GT(kValueBytes, LargestValueBytes());
    ASSERT_LT(kValueBytes, 2 * LargestValueBytes());
    TempDir dir;
    RunSql(dir / "db1.mdb", "CREATE VIEW employeeterritories AS SELECT 1 AS EmployeeID, printf('%.*c', " +
                                std::to_string(kValueBytes) + ", 'x') AS TerritoryID");
    fs::current_path(dir.Path());
    QueueScope qs;
    DataModule dm;
    FetchLog log;
    Record(*dm.query, log);
    dm.query->SetExecuteOptions({eoAsyncFetchNonBlocking});

    for (const char* what : {"close", "second open"}) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(FetchState::WaitForWorkers(std::chrono::seconds(120))); // the earlier row's worker
        dm.query->Open();
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the worker is inside the row
        ASSERT_TRUE(dm.query->Fetching());
        {
            // A close that waited for the row would still return, seconds later: the watchdog
            // only keeps a hang from stalling the run.
            Watchdog watchdog(std::chrono::seconds(120));
            dm.query->Close();
            // Returned while the closed fetch's worker is still inside the row.
            EXPECT_EQ(FetchState::WorkersRunning(), 1);
            if (std::string(what) == "second open")
                dm.query->Open();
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
    EXPECT_EQ(FetchState::WorkersRunning(), 0);
}
