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
#include "data/store/ColumnStore.h"
#include "data/engine/Database.h"
#include "data/components/Recordset.h"
#include "data/engine/Statement.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class FetchState : public std::enable_shared_from_this<FetchState> {
public:
    // What the fetch tells its dataset, on the user-interface thread.
    struct Handlers {
        std::function<void(FetchState&, std::int64_t count)> progress;
        std::function<void(FetchState&, const Error* error)> complete;
    };

    static std::shared_ptr<FetchState> Create(std::unique_ptr<Database> db, std::unique_ptr<Statement> statement,
                                              IMainThreadQueue& queue, std::size_t memoryLimit);
    ~FetchState();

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

    // The fetch workers still running, closed ones included.
    static int WorkersRunning();
    // Waits until no fetch worker runs; false when some still do after timeout.
    static bool WaitForWorkers(std::chrono::milliseconds timeout);

    // The dataset's bookkeeping, user-interface thread only.
    std::int64_t shown = 0;     // rows the data links have been told of
    std::int64_t reported = -1; // the count the last progress notification carried

private:
    FetchState(std::unique_ptr<Database> db, std::unique_ptr<Statement> statement, IMainThreadQueue& queue,
               std::size_t memoryLimit);
    void Run();
    void PostProgress();
    void PostComplete();
    void DeliverProgress();

    std::vector<std::string> names_;
    ColumnStore store_;
    IMainThreadQueue& queue_;
    Handlers handlers_;
    std::weak_ptr<FetchState> self_;

    std::mutex connectionMutex_; // the worker's connection, while Close may interrupt it
    std::unique_ptr<Statement> statement_;
    std::unique_ptr<Database> db_;
    bool started_ = false;

    std::mutex postMutex_; // a post of the worker against the close that ends its posting
    std::mutex endMutex_;
    std::condition_variable ended_;
    bool finished_ = false; // the worker has closed its connection (under endMutex_)

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> done_{false};
    std::atomic<bool> progressQueued_{false};
    std::optional<Error> error_; // written by the worker before it posts the completion
    bool closed_ = false;        // user-interface thread only
};
