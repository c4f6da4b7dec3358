// The call on a worker thread with the calling thread's events running.
#include "core/WorkerCall.h"

#include "core/Errors.h"
#include "core/MainThreadQueue.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

void CallOnWorker(const std::function<void()>& work, const std::function<void()>& stop)
{
    IMainThreadQueue* queue = MainThreadQueue();
    if (!queue) {
        work();
        return;
    }
    std::atomic<bool> done{false};
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done.store(true, std::memory_order_release);
        queue->Post([] {}); // wakes the wait
    });
    const bool finished = queue->WaitFor([&] { return done.load(std::memory_order_acquire); });
    if (!finished) {
        // stop() may come before work has started what it stops: it is repeated until work returns.
        while (!done.load(std::memory_order_acquire)) {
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
