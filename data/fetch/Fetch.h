// One open of a row query: its own read-only connection and statement, the worker thread that
// steps the statement into the client-side store, and the hand-over of the fetch's notifications
// to the user-interface thread: coalesced (at most one progress notification queued at a time,
// at most one a frame, reporting the count when it runs), the last progress before the
// completion, and nothing at all once the fetch has been closed.
//
// The worker owns what it uses (it holds the fetch's state), so a close never waits for a step
// that the engine cannot leave at once: a row whose values take seconds to build goes on in the
// background, out of sight, until its step ends; then the worker closes its connection and ends.
#pragma once

#include "core/MainThreadQueue.h"
#include "data/DataError.h"
#include "data/engine/Database.h"
#include "data/engine/Statement.h"
#include "data/store/ColumnStore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3_stmt;

class Fetch : public std::enable_shared_from_this<Fetch> {
public:
    // What the fetch tells its dataset, on the user-interface thread.
    struct Handlers {
        std::function<void(Fetch&, std::int64_t count)> progress;
        std::function<void(Fetch&, const DataError* error)> complete; // null: all rows are in
    };

    // The store takes no more than the memory cap's share in force now (StoreBytes, MemoryCap.h).
    static std::shared_ptr<Fetch> Create(std::unique_ptr<Database> db, std::unique_ptr<Statement> statement,
                                         IMainThreadQueue& queue);
    ~Fetch();

    // Starts the worker.
    void Start(Handlers handlers);
    // Returns once the worker has ended (all rows in, or the fetch failed).
    void Wait();
    // User-interface thread: marks the fetch closed (queued notifications then do nothing, and
    // the worker posts no more), stops the statement and gives the worker a moment to end. Never
    // waits for the rest of the fetch, nor for a step the engine cannot interrupt.
    void Close();
    bool Closed() const { return closed_; }
    // The worker has ended.
    bool Done() const { return done_.load(std::memory_order_acquire); }

    const std::vector<std::string>& Names() const { return names_; }
    const ColumnStore& Store() const { return store_; }

    // Test seam: the fetch workers still running, closed ones included (the program's end only
    // waits for them).
    static int WorkersRunning();
    // Waits until no fetch worker runs; false when some still do after timeout.
    static bool WaitForWorkers(std::chrono::milliseconds timeout);

private:
    Fetch(std::unique_ptr<Database> db, std::unique_ptr<Statement> statement, IMainThreadQueue& queue);
    // The worker: steps the rows in, then closes its connection and tells how the fetch ended.
    void Run();
    // Steps the statement into the store until its end, a close or a failure; the failure's error.
    std::optional<DataError> StepRows();
    // Puts the row the statement stands on into the store; ValueTooLarge for a value over largest.
    void StoreRow(sqlite3_stmt* stmt, std::size_t largest);
    // The error of a step that failed with rc.
    DataError StepError(int rc) const;
    void PostProgress();
    void PostComplete();
    void DeliverProgress();

    // Who touches what, and under which lock. No lock is held while a row is stepped or stored,
    // nor while a handler runs; no two of the three locks are ever held at once.

    // Set before the worker starts, then only read, by the worker and the user-interface thread;
    // but the store, which the worker alone writes (its one writer) and anyone reads without a lock.
    std::vector<std::string> names_;
    ColumnStore store_;
    IMainThreadQueue& queue_;
    Handlers handlers_; // set in Start; called on the user-interface thread only
    std::weak_ptr<Fetch> self_;

    // Held by the worker while it resets statement_ and db_ as it ends (Run), and by Close while it
    // interrupts db_: so the interrupt never lands on a connection being closed. The worker steps
    // the statement without it: until the reset it is the only one to use them.
    std::mutex connectionMutex_;
    std::unique_ptr<Statement> statement_;
    std::unique_ptr<Database> db_;

    // Held by the worker's posts (PostProgress, PostComplete) around their look at cancelled_ and
    // the post itself, and by Close while it sets cancelled_: once Close has let it go, the worker
    // posts nothing more.
    std::mutex postMutex_;

    // Held by the worker's thread as it sets finished_ when Run has returned, and by Wait and Close
    // while they wait on ended_ for that.
    std::mutex endMutex_;
    std::condition_variable ended_;
    bool finished_ = false; // the worker has closed its connection (under endMutex_)

    // Set by Close (under postMutex_); read by the worker between rows (relaxed: a late look costs
    // one row), by the engine's progress handler during a step, and by the posts (under postMutex_).
    std::atomic<bool> cancelled_{false};
    // Set by the worker when it has ended (release), read by Done on any thread (acquire).
    std::atomic<bool> done_{false};
    // A progress notification is queued: set by the worker when it posts one, cleared by that
    // notification on the user-interface thread (or by the worker when the post failed).
    std::atomic<bool> progressQueued_{false};
    // Written by the worker before it posts the completion, read by the completion on the
    // user-interface thread: the queue's hand-over orders the two.
    std::optional<DataError> error_;
    // The user-interface thread's own (checked where rules are, core/Rules.h).
    bool started_ = false;
    bool closed_ = false;
};
