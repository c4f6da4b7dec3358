// One open of a row query: the worker that steps the statement into the store, and the
// notifications it hands to the user-interface thread.
//
// Coalescing: the worker queues a progress notification only when none is queued (and not more
// often than once a frame, 16 ms). The queued one
// clears the flag when it runs and then reads the count, so it reports the rows in at that moment.
// At the end the worker publishes the last row, queues a progress notification if none is queued
// (either way, one that reads the final count runs next) and then the completion. The flag and the
// count are sequentially consistent, so "the flag was still set" means the notification that
// clears it will see the final count.
//
// Closing: the close and the worker's posts take one mutex, so once the close has marked the
// fetch cancelled the worker never touches the queue again; the close then waits a moment for the
// worker and returns. A worker still inside a step holds the state and ends on its own; the count
// of running workers lets the program's end wait a bounded time for them.
#include "data/fetch/Fetch.h"

#include "core/Rules.h"
#include "data/LayerMessage.h"
#include "data/engine/MemoryCap.h"
#include "data/engine/ValueBytes.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {
constexpr std::chrono::milliseconds kProgressInterval{16};
constexpr DataError::Kind kEngineFailure = DataError::Kind::Failure;
constexpr DataError::Kind kOutOfMemory = DataError::Kind::OutOfMemory;

// A value longer than the largest this program reads: the fetch ends here, naming where it is.
class ValueTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[gnu::cold, gnu::noinline]] void ThrowValueTooLarge(const std::string& column, std::int64_t row, std::size_t bytes,
                                                     std::size_t largest)
{
    throw ValueTooLarge(RowsKept(
        ValueTooLargeMessage({.column = column, .row = row, .table = {}, .file = {}}, bytes, largest), row - 1));
}
// How long a close waits for its worker: the usual worker leaves its step at once.
constexpr std::chrono::milliseconds kCloseWait{100};

// The running workers. Never destroyed: a worker may still end after the program's statics are
// gone.
struct Workers {
    std::mutex mutex;
    std::condition_variable none;
    int running = 0;
};

Workers& RunningWorkers()
{
    static Workers* workers = new Workers;
    return *workers;
}
} // namespace

int Fetch::WorkersRunning()
{
    Workers& w = RunningWorkers();
    std::lock_guard lock(w.mutex);
    return w.running;
}

bool Fetch::WaitForWorkers(std::chrono::milliseconds timeout)
{
    Workers& w = RunningWorkers();
    std::unique_lock lock(w.mutex);
    return w.none.wait_for(lock, timeout, [&] { return w.running == 0; });
}

std::shared_ptr<Fetch> Fetch::Create(std::unique_ptr<Database> db, std::unique_ptr<Statement> statement,
                                     IMainThreadQueue& queue)
{
    std::shared_ptr<Fetch> f(new Fetch(std::move(db), std::move(statement), queue));
    f->self_ = f;
    return f;
}

Fetch::Fetch(std::unique_ptr<Database> db, std::unique_ptr<Statement> statement, IMainThreadQueue& queue)
    : names_(statement->ColumnNames()),
      store_(static_cast<int>(names_.size()), StoreBytes()),
      queue_(queue),
      statement_(std::move(statement)),
      db_(std::move(db))
{
    db_->SetCancelFlag(&cancelled_);
    // sqlite3_interrupt stops a running step; a cancel that lands between two steps is caught by
    // the loop, and this check every thousand instructions catches one that lands as a step
    // begins.
    sqlite3_progress_handler(
        db_->Handle(), 1000,
        [](void* flag) -> int {
            return static_cast<std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
        },
        &cancelled_);
}

// The last owner is the dataset after its close, or a worker that ended after it.
Fetch::~Fetch() = default;

void Fetch::Start(Handlers handlers)
{
    GL_RULE(OnUserInterfaceThread(), "a fetch is started on the user-interface thread");
    handlers_ = std::move(handlers);
    Workers& w = RunningWorkers();
    {
        std::lock_guard lock(w.mutex);
        ++w.running;
    }
    try {
        std::thread([self = shared_from_this()]() mutable {
            self->Run();
            {
                std::lock_guard lock(self->endMutex_);
                self->finished_ = true;
            }
            self->ended_.notify_all();
            self.reset(); // the state goes here when the fetch was closed before this
            Workers& w = RunningWorkers();
            std::lock_guard lock(w.mutex);
            if (--w.running == 0)
                w.none.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        std::lock_guard lock(w.mutex);
        --w.running;
        throw DataError(Translation::Fill(TRANSLATE("Fetch", "Cannot start fetching the rows: %1"), {e.what()}));
    }
    started_ = true;
}

void Fetch::Wait()
{
    if (!started_)
        return;
    std::unique_lock lock(endMutex_);
    ended_.wait(lock, [this] { return finished_; });
}

void Fetch::Close()
{
    GL_RULE(OnUserInterfaceThread(), "a fetch is closed on the user-interface thread");
    closed_ = true;
    {
        std::lock_guard lock(postMutex_);
        cancelled_.store(true);
    }
    {
        std::lock_guard lock(connectionMutex_);
        if (db_)
            db_->Interrupt();
    }
    if (!started_)
        return;
    std::unique_lock lock(endMutex_);
    ended_.wait_for(lock, kCloseWait, [this] { return finished_; });
}

void Fetch::Run()
{
    std::optional<DataError> error;
    try {
        error = StepRows();
    } catch (const ValueTooLarge& e) {
        error = DataError{LayerMessage(e.what()), kEngineFailure};
    } catch (const StoreFull& e) {
        error = DataError{LayerMessage(e.what()), kOutOfMemory};
    } catch (const std::bad_alloc&) {
        error = DataError{RowsKept(TRANSLATE("Database", "out of memory"), store_.Count()), kOutOfMemory};
    } catch (const std::exception& e) {
        error = DataError{LayerMessage(e.what()), kEngineFailure};
    }
    {
        std::lock_guard lock(connectionMutex_);
        statement_.reset();
        db_.reset();
    }
    if (cancelled_.load()) {
        done_.store(true, std::memory_order_release);
        return; // closed: no notification
    }
    error_ = std::move(error);
    done_.store(true, std::memory_order_release);
    if (!progressQueued_.exchange(true))
        PostProgress();
    PostComplete();
}

std::optional<DataError> Fetch::StepRows()
{
    sqlite3_stmt* stmt = statement_->Handle();
    // 0: no limit, so no value is ever over it.
    const std::size_t largest = LargestValueBytes() ? LargestValueBytes() : SIZE_MAX;
    std::chrono::steady_clock::time_point lastProgressPost{}; // the first row is reported at once
    while (!cancelled_.load(std::memory_order_relaxed)) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) [[unlikely]]
            return StepError(rc);
        StoreRow(stmt, largest);
        store_.CommitRow();
        // A notification when none is queued and a frame's time has passed since the last:
        // a fast user-interface thread would otherwise take one for nearly every row.
        if (!progressQueued_.load(std::memory_order_relaxed)) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastProgressPost >= kProgressInterval && !progressQueued_.exchange(true)) {
                lastProgressPost = now;
                PostProgress();
            }
        }
    }
    return std::nullopt;
}

void Fetch::StoreRow(sqlite3_stmt* stmt, std::size_t largest)
{
    const int columns = static_cast<int>(names_.size());
    auto checkSize = [&](int column, std::size_t bytes) {
        if (bytes > largest) [[unlikely]]
            ThrowValueTooLarge(names_[static_cast<std::size_t>(column)], store_.Count() + 1, bytes, largest);
    };
    for (int i = 0; i < columns; ++i) {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            store_.PutInteger(i, sqlite3_column_int64(stmt, i));
            break;
        case SQLITE_FLOAT:
            store_.Put(i, CellRef::OfFloat(sqlite3_column_double(stmt, i)));
            break;
        case SQLITE_TEXT: {
            const auto text = ValueBytes(stmt, i, SQLITE_TEXT);
            if (!text) [[unlikely]]
                throw std::bad_alloc(); // ends the fetch as any lack of memory does
            checkSize(i, text->size());
            store_.PutText(i, *text);
            break;
        }
        case SQLITE_BLOB: {
            const auto blob = ValueBytes(stmt, i, SQLITE_BLOB);
            if (!blob) [[unlikely]]
                throw std::bad_alloc();
            checkSize(i, blob->size());
            store_.Put(i, CellRef::OfBlob(*blob));
            break;
        }
        default:
            store_.Put(i, CellRef::OfNull());
            break;
        }
    }
}

DataError Fetch::StepError(int rc) const
{
    if ((rc & 0xff) != SQLITE_TOOBIG)
        return DataError{db_->ErrorMessage(rc), kEngineFailure};
    // The engine refused to build a value longer than its limit.
    const int engineLimit = sqlite3_limit(db_->Handle(), SQLITE_LIMIT_LENGTH, -1);
    const std::string message = Translation::Fill(
        TRANSLATE("Fetch", "A value in row %1 is longer than the %2 that the engine builds (%3)"),
        {Translation::Number(store_.Count() + 1), Megabytes(std::uint64_t(engineLimit)), db_->ErrorMessage(rc)});
    return DataError{LayerMessage(RowsKept(message, store_.Count())), kEngineFailure};
}

void Fetch::PostProgress()
{
    std::lock_guard lock(postMutex_);
    if (cancelled_.load()) {
        progressQueued_.store(false);
        return; // closed: the queue is no longer this fetch's to use
    }
    try {
        queue_.PostNotification([weak = self_] {
            if (auto self = weak.lock())
                self->DeliverProgress();
        });
    } catch (...) {
        progressQueued_.store(false); // could not queue: the next row tries again
    }
}

void Fetch::DeliverProgress()
{
    GL_RULE(OnUserInterfaceThread(), "a fetch's notifications run on the user-interface thread");
    progressQueued_.exchange(false);
    if (closed_)
        return;
    handlers_.progress(*this, store_.Count());
}

void Fetch::PostComplete()
{
    std::lock_guard lock(postMutex_);
    if (cancelled_.load())
        return;
    try {
        queue_.PostNotification([weak = self_] {
            GL_RULE(OnUserInterfaceThread(), "a fetch's notifications run on the user-interface thread");
            auto self = weak.lock();
            if (!self || self->closed_)
                return;
            self->handlers_.complete(*self, self->error_ ? &*self->error_ : nullptr);
        });
    } catch (...) {
        // Out of memory while queueing: nothing can reach the user-interface thread any more.
    }
}
