// How the data layer hands work to the user-interface thread without knowing its event loop:
// the user interface installs a queue, and the fetch posts callables to it; and how the
// user-interface thread waits for work running elsewhere while its events go on.
#pragma once

#include <functional>
#include <memory>

class IMainThreadQueue {
public:
    virtual ~IMainThreadQueue() = default;
    // Runs fn later on the user-interface thread, from inside its event loop. Callable from any
    // thread.
    virtual void Post(std::function<void()> fn) = 0;
    // Posts a fetch's notification to its handlers. As Post, except while a WaitFor runs: then it
    // is held, and runs after the wait has returned, in the order posted. A handler that waits for
    // a statement thus sees no notification of an earlier fetch in the middle of its own work; a
    // fetch it closes meanwhile stays silent. A queue that never waits runs it as Post does.
    virtual void PostNotification(std::function<void()> fn) { Post(std::move(fn)); }
    // Called on the user-interface thread: keeps its events running (painting, posted work, a
    // close request) until done() holds or the program is asked to end. True when done() held,
    // false when the program is ending (whether done() holds or not). done() is looked at again
    // after each event that ran, so whoever makes it true posts something (an empty callable
    // will do) to wake the wait.
    virtual bool WaitFor(const std::function<bool()>& done) = 0;
};

void SetMainThreadQueue(IMainThreadQueue* queue);
IMainThreadQueue* MainThreadQueue();

// A queue pumped by hand, for code that runs without an event loop (tests, benchmarks).
class ManualMainThreadQueue : public IMainThreadQueue {
public:
    ManualMainThreadQueue();
    void Post(std::function<void()> fn) override;
    void PostNotification(std::function<void()> fn) override;
    // Runs everything queued so far on the calling thread; returns how many callables ran. Inside
    // a WaitFor, notifications stay queued, ahead of anything posted later.
    int Pump();
    // Waits up to timeoutMs for something to be queued, then pumps; returns how many ran.
    int WaitAndPump(int timeoutMs);
    // Pumps until done() holds (true) or RequestEnd was called (false).
    bool WaitFor(const std::function<bool()>& done) override;
    // Asks the program to end: a WaitFor running now or later returns false. Any thread.
    void RequestEnd();

private:
    struct Impl;
    Impl& impl() { return *impl_; }
    std::shared_ptr<Impl> impl_;
};
