// The installed main-thread queue, and the hand-pumped queue for code without an event loop.
#include "core/MainThreadQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {
std::atomic<IMainThreadQueue*> installedQueue{nullptr};
}

void SetMainThreadQueue(IMainThreadQueue* queue)
{
    installedQueue.store(queue, std::memory_order_release);
}

IMainThreadQueue* MainThreadQueue()
{
    return installedQueue.load(std::memory_order_acquire);
}

struct ManualMainThreadQueue::Impl {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> items;
    std::atomic<bool> ending{false};
};

ManualMainThreadQueue::ManualMainThreadQueue() : impl_(std::make_shared<Impl>()) {}

void ManualMainThreadQueue::Post(std::function<void()> fn)
{
    Impl& i = impl();
    {
        std::lock_guard lock(i.mutex);
        i.items.push_back(std::move(fn));
    }
    i.posted.notify_all();
}

int ManualMainThreadQueue::Pump()
{
    Impl& i = impl();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(i.mutex);
        batch.swap(i.items);
    }
    for (auto& fn : batch)
        fn();
    return static_cast<int>(batch.size());
}

int ManualMainThreadQueue::WaitAndPump(int timeoutMs)
{
    Impl& i = impl();
    {
        std::unique_lock lock(i.mutex);
        i.posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !i.items.empty(); });
    }
    return Pump();
}

bool ManualMainThreadQueue::WaitFor(const std::function<bool()>& done)
{
    Impl& i = impl();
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
    Post([] {});
}
