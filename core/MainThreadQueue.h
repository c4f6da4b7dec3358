// How the data layer hands work to the user-interface thread without knowing its event loop:
// the user interface installs a queue, and the fetch posts callables to it.
#pragma once

#include <functional>
#include <memory>

class IMainThreadQueue {
public:
    virtual ~IMainThreadQueue() = default;
    // Runs fn later on the user-interface thread, from inside its event loop. Callable from any
    // thread.
    virtual void Post(std::function<void()> fn) = 0;
};

void SetMainThreadQueue(IMainThreadQueue* queue);
IMainThreadQueue* MainThreadQueue();

// A queue pumped by hand, for code that runs without an event loop (tests, benchmarks).
class ManualMainThreadQueue : public IMainThreadQueue {
public:
    ManualMainThreadQueue();
    void Post(std::function<void()> fn) override;
    // Runs everything queued so far on the calling thread; returns how many callables ran.
    int Pump();
    // Waits up to timeoutMs for something to be queued, then pumps; returns how many ran.
    int WaitAndPump(int timeoutMs);

private:
    struct Impl;
    Impl& impl() { return *impl_; }
    std::shared_ptr<Impl> impl_;
};
