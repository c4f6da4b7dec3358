// The installed main-thread queue, and the hand-pumped queue for code without an event loop.
#include "core/MainThreadQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>

namespace {
// Publishes the installed queue to all threads, and implements one pumped by hand. Posting threads
// append under a mutex and signal; the pumping thread takes the list out under the same mutex and
// runs it unlocked. A count of running waits, used by the pumping thread alone, makes Pump hold
// notifications back until the outermost WaitFor has left.
std::atomic<IMainThreadQueue*> installedQueue{nullptr};
}

void SetMainThreadQueue(IMainThreadQueue* queue)
{
    // Release here and acquire in MainThreadQueue let a thread that gets the pointer also see the
    // queue as it was built.
    installedQueue.store(queue, std::memory_order_release);
}

IMainThreadQueue* MainThreadQueue()
{
    return installedQueue.load(std::memory_order_acquire);
}

struct ManualMainThreadQueue::Impl {
    struct Item {
        std::function<void()> fn;
        bool notification;
    };
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<Item> items;
    std::atomic<bool> ending{false};
    int waits = 0; // WaitFor calls running on the pumping thread
    void Add(std::function<void()> fn, bool notification)
    {
        {
            std::lock_guard lock(mutex);
            items.push_back({std::move(fn), notification});
        }
        posted.notify_all();
    }
};

ManualMainThreadQueue::ManualMainThreadQueue() : impl_(std::make_shared<Impl>()) {}

void ManualMainThreadQueue::Post(std::function<void()> fn)
{
    impl().Add(std::move(fn), false);
}

void ManualMainThreadQueue::PostNotification(std::function<void()> fn)
{
    impl().Add(std::move(fn), true);
}

int ManualMainThreadQueue::Pump()
{
    Impl& i = impl();
    std::deque<Impl::Item> batch;
    {
        std::lock_guard lock(i.mutex);
        // Taken whole and run without the lock, so a callable may post again without deadlock;
        // what it posts waits for a later pump.
        batch.swap(i.items);
    }
    if (i.waits > 0) {
        // Held notifications go back to the front, in their order.
        std::deque<Impl::Item> held;
        std::deque<Impl::Item> run;
        for (auto& item : batch)
            (item.notification ? held : run).push_back(std::move(item));
        if (!held.empty()) {
            std::lock_guard lock(i.mutex);
            i.items.insert(i.items.begin(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
        }
        batch.swap(run);
    }
    for (auto& item : batch)
        item.fn();
    return static_cast<int>(batch.size());
}

int ManualMainThreadQueue::WaitAndPump(int timeoutMs)
{
    Impl& i = impl();
    {
        std::unique_lock lock(i.mutex);
        i.posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            // A held notification does not count as work; otherwise the wait would end at once and
            // WaitFor would spin.
            return std::any_of(i.items.begin(), i.items.end(),
                               [&](const Impl::Item& item) { return !item.notification || i.waits == 0; });
        });
    }
    return Pump();
}

bool ManualMainThreadQueue::WaitFor(const std::function<bool()>& done)
{
    Impl& i = impl();
    ++i.waits;
    // A destructor lowers the count so that it also drops when done() or a callable throws.
    struct Leave {
        Impl& i;
        ~Leave() { --i.waits; }
    } leave{i};
    while (!done()) {
        if (i.ending.load())
            return false;
        WaitAndPump(10);
    }
    return !i.ending.load();
}

void ManualMainThreadQueue::RequestEnd()
{
    Impl& i = impl();
    i.ending.store(true);
    // The flag is set first, so a wait woken by this empty callable finds it.
    Post([] {});
}
