// The call on a worker thread with the calling thread's events running.
#include "core/WorkerCall.h"

#include "core/Errors.h"
#include "core/MainThreadQueue.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

void CallOnWorker(const std::function<void()>& work, const std::function<void()>& stop)
{
    IMainThreadQueue* queue = MainThreadQueue();
    if (!queue) {
        work();
        return;
    }
    // finished: work has returned. seen: the wait has run the wake-up that the worker posts after
    // that, so no stray wake-up is left in the queue; it may run after this call has ended (when
    // the program is ending), so it holds the state, not this frame.
    struct State {
        std::atomic<bool> finished{false};
        bool seen = false;
    };
    auto state = std::make_shared<State>();
    std::exception_ptr error;
    std::thread worker([&, state] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        state->finished.store(true, std::memory_order_release);
        queue->Post([state] { state->seen = true; });
    });
    const bool finished = queue->WaitFor([&] { return state->seen; });
    if (!finished) {
        // stop() may come before work has started what it stops: it is repeated until work returns.
        while (!state->finished.load(std::memory_order_acquire)) {
            stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    worker.join();
    if (!finished)
        throw EAbort("Stopped: the program is ending");
    if (error)
        std::rethrow_exception(error);
}
