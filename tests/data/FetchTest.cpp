// The asynchronous fetch: notifications while rows arrive, coalescing, closing, edits, limits, the
// engine running out of memory while a cell is read.
#include "tests/support/DataTestSupport.h"

#include "data/engine/MemoryCap.h"

#include <sqlite3.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// A main-thread queue that remembers how many of its callables were waiting whenever one was
// posted.
class WatchedQueue : public IMainThreadQueue {
public:
    void Post(std::function<void()> fn) override
    {
        {
            std::lock_guard lock(mutex_);
            waitingAtPost_.push_back(waiting_);
            ++waiting_;
        }
        inner.Post([this, fn = std::move(fn)] {
            {
                std::lock_guard lock(mutex_);
                --waiting_;
            }
            fn();
        });
    }
    bool WaitFor(const std::function<bool()>& done) override { return inner.WaitFor(done); }
    std::vector<int> WaitingAtPost()
    {
        std::lock_guard lock(mutex_);
        return waitingAtPost_;
    }
    ManualMainThreadQueue inner;

private:
    std::mutex mutex_;
    int waiting_ = 0;
    std::vector<int> waitingAtPost_;
};

class WatchedQueueScope {
public:
    WatchedQueueScope() { SetMainThreadQueue(&queue); }
    ~WatchedQueueScope() { SetMainThreadQueue(nullptr); }
    WatchedQueue queue;
};

// Waits (without pumping) until pred holds; false after the time-out.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 120000)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The store's share of the memory cap, for one test.
class MemoryLimit {
public:
    explicit MemoryLimit(std::size_t bytes) : before_(MemoryCapInForce())
    {
        MemoryCap cap = before_;
        cap.store = bytes;
        ApplyMemoryCap(cap);
    }
    ~MemoryLimit() { ApplyMemoryCap(before_); }

private:
    MemoryCap before_;
};

// A UTF-16 database whose last territory code is a text of 8 million characters: stepping to its
// row takes the 16 MB it is stored in, and reading it as UTF-8 converts it, which takes 24 MB more.
// The first row has an empty text and an empty blob, which the engine gives as a null pointer.
constexpr std::int64_t kRoomToStepNotToConvert = 24 << 20;
void WriteWideTextSample(const fs::path& file)
{
    RunSql(file,
           "PRAGMA encoding = 'UTF-16le';"
           "CREATE TABLE employeeterritories (EmployeeID INTEGER, TerritoryID TEXT, Photo BLOB);"
           "INSERT INTO employeeterritories VALUES (1, '', X''), (2, 'c', X'01'),"
           " (3, hex(zeroblob(4000000)), X'00')");
}
constexpr HRESULT kOutOfMemory = E_OUTOFMEMORY;

// The preamble most fetch tests share: a db1.mdb in a temporary folder (a sample of tableRows rows,
// tableRows³ result rows, or what write makes), the main-thread queue, the data module connected
// to it, a counting data link on its data source and the fetch's notifications recorded.
struct SampleFetch {
    explicit SampleFetch(std::int64_t tableRows)
        : SampleFetch([tableRows](const fs::path& file) { WriteSample(file, tableRows); })
    {
    }
    explicit SampleFetch(const std::function<void(const fs::path& file)>& write)
        : written((write(dir / "db1.mdb"), true))
    {
        link.SetDataSource(dm.source);
        Record(*dm.query, log, &link);
    }
    // Opens the row query (or the statement sql, when given) asynchronously.
    void OpenAsync(const std::vector<std::string>& sql = {})
    {
        if (!sql.empty())
            dm.query->SetSQL(sql);
        dm.query->SetExecuteOptions({eoAsyncFetchNonBlocking});
        dm.query->Open();
    }
    TempDir dir;
    bool written; // the sample, before the data module connects to it
    QueueScope qs;
    DataModule dm;
    CountingLink link;
    FetchLog log;
};

} // namespace

TEST(Fetch, AsyncOpenFillsThroughProgressNotificationsUntilTheCompletion)
{
    SampleFetch f(20);
    f.OpenAsync();
    ASSERT_TRUE(f.dm.query->Active());
    EXPECT_EQ(f.dm.query->FieldCount(), 31);
    EXPECT_EQ(f.dm.query->RecordCount(), 0); // rows reach the grid through the notifications
    EXPECT_GE(f.link.activeChanges, 1);

    ASSERT_TRUE(f.qs.PumpUntil([&] { return f.log.Completed(); }));
    f.qs.queue.WaitAndPump(50); // nothing more may come

    const std::vector<int> progress = f.log.Progress();
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_LT(progress[i - 1], progress[i]);
    EXPECT_EQ(progress.back(), 8000);
    EXPECT_EQ(f.log.completions, 1);
    EXPECT_EQ(f.log.notes.back().kind, "complete");
    EXPECT_EQ(f.log.notes.back().error, "");
    for (const FetchLog::Note& n : f.log.notes) {
        EXPECT_EQ(n.statusIn, adStatusOK);
        if (n.kind == "progress") {
            EXPECT_EQ(n.linkRows, n.progress) << "the links hear of the rows before the handler runs";
        }
    }
    // Every progress notification was answered with cancel, and the fetch went on to the end.
    ASSERT_EQ(f.log.answers.size(), progress.size() + 1);
    for (std::size_t i = 0; i + 1 < f.log.answers.size(); ++i)
        EXPECT_EQ(f.log.answers[i], std::make_pair(std::string("FetchProgress"), adStatusCancel));
    EXPECT_EQ(f.log.answers.back(), std::make_pair(std::string("FetchComplete"), adStatusOK));

    EXPECT_TRUE(f.link.contiguous);
    EXPECT_EQ(f.link.rows, 8000);
    EXPECT_EQ(f.dm.query->RecordCount(), 8000);
    EXPECT_FALSE(f.dm.query->Fetching());
}

TEST(Fetch, AtMostOneProgressNotificationIsQueuedAndTheLastCarriesEveryRow)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 30);
    for (bool pumpWhileFetching : {true, false}) {
        SCOPED_TRACE(pumpWhileFetching ? "pumped while fetching" : "pumped only at the end");
        WatchedQueueScope qs;
        DataModule dm;
        FetchLog log;
        Record(*dm.query, log);
        dm.query->SetExecuteOptions({eoAsyncFetchNonBlocking});
        dm.query->Open();
        if (pumpWhileFetching) {
            auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!log.Completed() && std::chrono::steady_clock::now() < until)
                qs.queue.inner.WaitAndPump(1);
        } else {
            ASSERT_TRUE(WaitFor([&] { return !dm.query->Fetching(); }));
            qs.queue.inner.Pump();
        }
        ASSERT_TRUE(log.Completed());

        // Before the completion every post was a progress notification and found the queue
        // empty; the completion finds at most the last progress notification waiting.
        const std::vector<int> waiting = qs.queue.WaitingAtPost();
        ASSERT_GE(waiting.size(), 2u);
        for (std::size_t i = 0; i + 1 < waiting.size(); ++i)
            EXPECT_EQ(waiting[i], 0) << "post " << i;
        EXPECT_LE(waiting.back(), 1);

        const std::vector<int> progress = log.Progress();
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 27000);
        EXPECT_EQ(log.notes[log.notes.size() - 2].kind, "progress");
        if (!pumpWhileFetching) {
            EXPECT_EQ(progress.size(), 1u); // one queued notification, reporting the count when it ran
        }
    }
}

TEST(Fetch, ClosingALargeFetchStopsItAtOnceAndSilencesIt)
{
    SampleFetch f(200); // 8,000,000 rows: many seconds of fetching
    f.OpenAsync();
    ASSERT_TRUE(f.qs.PumpUntil([&] { return !f.log.notes.empty(); }));

    const int changesBefore = f.link.activeChanges;
    f.dm.query->Close();
    EXPECT_FALSE(f.dm.query->Active());
    EXPECT_FALSE(f.dm.query->Fetching());
    EXPECT_EQ(f.dm.query->RecordCount(), 0);
    EXPECT_EQ(f.link.activeChanges, changesBefore + 1);
    EXPECT_LT(f.link.rows, 8000000);

    const std::size_t notes = f.log.notes.size(), answers = f.log.answers.size();
    for (int i = 0; i < 5; ++i)
        f.qs.queue.WaitAndPump(40);
    EXPECT_EQ(f.log.notes.size(), notes) << "a notification of the closed fetch reached a handler";
    EXPECT_EQ(f.log.answers.size(), answers);
    EXPECT_EQ(f.log.completions, 0);
}

TEST(Fetch, ClosingInterruptsAStatementStillWorkingTowardsItsFirstRow)
{
    SampleFetch f(200);
    // Counting a fivefold join of 200 rows would take hours before its one row: a close that
    // waited for it would never return.
    f.OpenAsync({"select count(*) from employeeterritories A, employeeterritories b,",
                 "employeeterritories C, employeeterritories D, employeeterritories E"});
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let the worker get into its step
    EXPECT_TRUE(f.dm.query->Fetching());
    f.dm.query->Close();
    EXPECT_FALSE(f.dm.query->Active());
    f.qs.queue.WaitAndPump(100);
    EXPECT_TRUE(f.log.notes.empty());
}

TEST(Fetch, NotificationsQueuedBeforeACloseNeverArrive)
{
    SampleFetch f(10);
    f.OpenAsync();
    ASSERT_TRUE(WaitFor([&] { return !f.dm.query->Fetching(); })); // its notifications wait in the queue
    f.dm.query->Close();
    f.dm.query->SetExecuteOptions({});
    f.dm.query->Open(); // synchronous this time: all rows in when it returns
    EXPECT_EQ(f.dm.query->RecordCount(), 1000);
    EXPECT_TRUE(f.log.notes.empty()); // its notifications still come through the queue

    f.qs.queue.Pump();
    f.qs.queue.WaitAndPump(20);
    ASSERT_EQ(f.log.notes.size(), 2u);
    EXPECT_EQ(f.log.notes[0].kind, "progress");
    EXPECT_EQ(f.log.notes[0].progress, 1000);
    EXPECT_EQ(f.log.notes[1].kind, "complete");
}

TEST(Fetch, AFetchClosedByItsOwnHandlerIsSilentEvenInsideANestedEventLoop)
{
    // An event loop that, like Qt's, runs whatever is queued when a nested loop starts.
    class OneAtATimeQueue : public IMainThreadQueue {
    public:
        void Post(std::function<void()> fn) override
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(fn));
        }
        bool RunOne()
        {
            std::function<void()> fn;
            {
                std::lock_guard lock(mutex_);
                if (items_.empty())
                    return false;
                fn = std::move(items_.front());
                items_.pop_front();
            }
            fn();
            return true;
        }
        bool WaitFor(const std::function<bool()>& done) override
        {
            while (!done())
                if (!RunOne())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        }

    private:
        std::mutex mutex_;
        std::deque<std::function<void()>> items_;
    } queue;
    TempDir dir;
    WriteSample(dir / "db1.mdb", 4);
    SetMainThreadQueue(&queue);
    {
        DataModule dm;
        int progressCalls = 0, completions = 0;
        dm.query->OnFetchProgress = [&](TCustomADODataSet* d, int, int, TEventStatus&) {
            ++progressCalls;
            d->Close();
            while (queue.RunOne()) { // a nested event loop, as a modal box runs one
            }
        };
        dm.query->OnFetchComplete = [&](TCustomADODataSet*, const Error*, TEventStatus&) { ++completions; };
        dm.query->Open(); // synchronous: its progress and completion wait in the queue
        while (queue.RunOne()) {}
        EXPECT_EQ(progressCalls, 1);
        EXPECT_EQ(completions, 0);
        EXPECT_FALSE(dm.query->Active());
    }
    SetMainThreadQueue(nullptr);
}

TEST(Fetch, EditsStayInTheClientCopyAndAreGoneAfterReopenWithTheFileUntouched)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 3);
    const std::string before = FileBytes(dir / "db1.mdb");
    const auto modified = fs::last_write_time(dir / "db1.mdb");
    {
        QueueScope qs;
        DataModule dm;
        CountingLink link;
        link.SetDataSource(dm.source);
        dm.query->Open();
        ASSERT_TRUE(dm.query->CanModify());
        const Variant original = dm.query->Cell(0, 1);
        const Variant neighbour = dm.query->Cell(1, 1);
        const Variant last = dm.query->Cell(26, 30);

        dm.query->SetCell(0, 1, Variant::Text("edited"));
        dm.query->SetCell(26, 30, Variant::Null());
        EXPECT_EQ(dm.query->Cell(0, 1), Variant::Text("edited"));
        EXPECT_EQ(dm.query->Cell(26, 30), Variant::Null());
        EXPECT_EQ(dm.query->Cell(1, 1), neighbour);
        EXPECT_EQ(link.changes, 2);
        EXPECT_THROW(dm.query->SetCell(27, 0, Variant::Int64(1)), EDatabaseError);
        EXPECT_THROW(dm.query->SetCell(0, 31, Variant::Int64(1)), EDatabaseError);

        dm.query->Close();
        EXPECT_THROW(dm.query->SetCell(0, 1, Variant::Text("closed")), EDatabaseError);
        dm.query->Open();
        EXPECT_EQ(dm.query->Cell(0, 1), original);
        EXPECT_EQ(dm.query->Cell(26, 30), last);
        qs.queue.Pump();
    }
    const std::string after = FileBytes(dir / "db1.mdb");
    EXPECT_EQ(Checksum(after), Checksum(before));
    EXPECT_EQ(after, before);
    EXPECT_EQ(fs::last_write_time(dir / "db1.mdb"), modified);
    for (const char* side : {"db1.mdb-journal", "db1.mdb-wal", "db1.mdb-shm"})
        EXPECT_FALSE(fs::exists(dir / side)) << side;
}

TEST(Fetch, WhatACellShowsFollowsTheClientCopyPendingPostedAndInserted)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 3);
    QueueScope qs;
    DataModule dm;
    dm.query->Open();
    const std::string longText(3000, 'e');
    dm.query->SetCell(1, 1, Variant::Text("posted " + longText)); // a row not in edit takes it at once
    dm.query->InsertRecord(4);
    dm.query->SetCell(4, 3, Variant::Int64(77));
    dm.query->Edit(2); // the new record is posted first
    dm.query->SetCell(2, 1, Variant::Text("pending " + longText));
    dm.query->SetCell(2, 2, Variant::Blob(std::string(70, '\0')));
    ASSERT_EQ(dm.query->State(), dsEdit);
    // Every cell shows, cut, what its value shows whole: the store's, a posted edit, a pending
    // change, an inserted record's empty and set fields.
    for (std::int64_t row : {0, 1, 2, 3, 4, 5}) {
        for (int field : {0, 1, 2, 3}) {
            for (std::size_t maxBytes : {std::size_t(0), std::size_t(9), std::size_t(1025)}) {
                SCOPED_TRACE(std::to_string(row) + "," + std::to_string(field) + " up to " + std::to_string(maxBytes));
                EXPECT_EQ(dm.query->CellDisplayText(row, field, maxBytes),
                          dm.query->Cell(row, field).DisplayText().substr(0, maxBytes));
            }
        }
    }
    EXPECT_EQ(dm.query->CellDisplayText(1, 1, 9), "posted ee");
    EXPECT_EQ(dm.query->CellDisplayText(2, 1, 9), "pending e");
    EXPECT_EQ(dm.query->CellDisplayText(2, 2, 1025), "(BLOB 70 bytes)");
    EXPECT_EQ(dm.query->CellDisplayText(4, 3, 1025), "77");
    EXPECT_EQ(dm.query->CellDisplayText(4, 1, 1025), "");
    EXPECT_EQ(dm.query->CellDisplayText(-1, 0, 10), "");
    EXPECT_EQ(dm.query->CellDisplayText(0, 31, 10), "");
    dm.query->Close();
    EXPECT_EQ(dm.query->CellDisplayText(0, 0, 10), "");
}

TEST(Fetch, AMemoryLimitEndsTheFetchWithAnErrorAndKeepsTheRowsFetched)
{
    MemoryLimit limit(512 * 1024);
    SampleFetch f(40); // 64,000 rows of 31 columns: about 2 MB
    f.OpenAsync();
    ASSERT_TRUE(f.qs.PumpUntil([&] { return f.log.Completed(); }));

    const FetchLog::Note& done = f.log.notes.back();
    EXPECT_EQ(done.kind, "complete");
    EXPECT_EQ(done.error.rfind("out of memory", 0), 0u) << done.error;
    EXPECT_NE(done.error.back(), '.');
    EXPECT_EQ(done.statusIn, adStatusErrorsOccurred);
    EXPECT_EQ(f.log.answers.back(), std::make_pair(std::string("FetchComplete"), adStatusErrorsOccurred));

    const std::int64_t kept = f.dm.query->RecordCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 64000);
    EXPECT_EQ(f.log.Progress().back(), kept);
    EXPECT_EQ(f.link.rows, kept);
    // The last row kept is whole.
    for (int field = 0; field < 31; ++field)
        EXPECT_FALSE(f.dm.query->Cell(kept - 1, field).IsEmpty()) << field;
    EXPECT_TRUE(f.dm.query->Cell(kept, 0).IsEmpty());
}

TEST(Fetch, TheEngineRunningOutOfMemoryReadingACellEndsTheFetchWithTheOutOfMemoryError)
{
    SampleFetch f(WriteWideTextSample);
    {
        EngineHeapLimit limit(kRoomToStepNotToConvert);
        f.OpenAsync({"select EmployeeID, TerritoryID, Photo from employeeterritories"});
        ASSERT_TRUE(f.qs.PumpUntil([&] { return f.log.Completed(); }));
    }
    const FetchLog::Note& done = f.log.notes.back();
    EXPECT_EQ(done.error, "out of memory; 2 rows were kept");
    EXPECT_EQ(done.errorNumber, kOutOfMemory);
    EXPECT_EQ(done.statusIn, adStatusErrorsOccurred);
    // The rows before stay whole, the empty text and the empty blob as they are.
    ASSERT_EQ(f.dm.query->RecordCount(), 2);
    EXPECT_EQ(f.dm.query->Cell(0, 0), Variant::Int64(1));
    EXPECT_EQ(f.dm.query->Cell(0, 1), Variant::Text(""));
    EXPECT_EQ(f.dm.query->Cell(0, 2), Variant::Blob(""));
    EXPECT_EQ(f.dm.query->Cell(1, 1), Variant::Text("c"));
    EXPECT_EQ(f.dm.query->Cell(1, 2), Variant::Blob(std::string(1, '\x01')));

    // With the memory it needs, the same fetch brings every row.
    f.dm.query->Close();
    f.log = {};
    f.dm.query->Open();
    ASSERT_TRUE(f.qs.PumpUntil([&] { return f.log.Completed(); }));
    EXPECT_EQ(f.log.notes.back().error, "");
    ASSERT_EQ(f.dm.query->RecordCount(), 3);
    EXPECT_EQ(f.dm.query->Cell(2, 1).TextValue().size(), 8000000u);
    EXPECT_EQ(f.dm.query->Cell(2, 2), Variant::Blob(std::string(1, '\x00')));
}

TEST(Fetch, AnEngineErrorPartWayEndsTheFetchWithTheEnginesMessage)
{
    // Row 700 makes mid fail: its start position is 0.
    SampleFetch f([](const fs::path& file) {
        RunSql(file,
               "CREATE TABLE employeeterritories (EmployeeID INTEGER, TerritoryID TEXT);"
               "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000) "
               "INSERT INTO employeeterritories SELECT CASE WHEN x = 700 THEN 0 ELSE 1 END, printf('%05d', x) "
               "FROM n");
    });
    f.OpenAsync({"select mid(TerritoryID, EmployeeID, 2) from employeeterritories"});
    ASSERT_TRUE(f.qs.PumpUntil([&] { return f.log.Completed(); }));
    EXPECT_EQ(f.log.notes.back().error, "mid: the start position must be 1 or more, not 0");
    EXPECT_NE(f.log.notes.back().errorNumber, 0);
    EXPECT_EQ(f.log.notes.back().statusIn, adStatusErrorsOccurred);
    EXPECT_EQ(f.dm.query->RecordCount(), 699);
    EXPECT_EQ(f.log.Progress().back(), 699);
}

TEST(Fetch, SynchronousOpenReturnsWithEveryRow)
{
    SampleFetch f(10);
    f.dm.query->Open();
    EXPECT_EQ(f.dm.query->RecordCount(), 1000);
    EXPECT_FALSE(f.dm.query->Fetching());
    f.qs.queue.Pump();
    ASSERT_EQ(f.log.notes.size(), 2u);
    EXPECT_EQ(f.log.notes[0].progress, 1000);
    EXPECT_EQ(f.log.notes[1].kind, "complete");
}

TEST(Fetch, OpeningWithoutAMainThreadQueueFailsClearly)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 2);
    SetMainThreadQueue(nullptr);
    DataModule dm;
    std::string m = MessageOf([&] { dm.query->Open(); });
    EXPECT_NE(m.find("no main-thread queue"), std::string::npos) << m;
    EXPECT_FALSE(dm.query->Active());
}

TEST(Fetch, DestroyingTheComponentsDuringAFetchLeavesNothingBehind)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 100);
    QueueScope qs;
    FetchLog log;
    {
        DataModule dm;
        Record(*dm.query, log);
        dm.query->SetExecuteOptions({eoAsyncFetchNonBlocking});
        dm.query->Open();
        ASSERT_TRUE(qs.PumpUntil([&] { return !log.notes.empty(); }));
    }
    const std::size_t notes = log.notes.size();
    qs.queue.WaitAndPump(50);
    qs.queue.Pump();
    EXPECT_EQ(log.notes.size(), notes);
}
