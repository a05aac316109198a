#include "net/ElasticTaskQueue.h"

namespace Tessel::Vela::LocalCloud {

ElasticTaskQueue::ElasticTaskQueue(size_t maxThreads, std::chrono::milliseconds idleRetire)
    : maxThreads(maxThreads < 1 ? 1 : maxThreads), idleRetire(idleRetire) {}

ElasticTaskQueue::~ElasticTaskQueue() { shutdown(); }

void ElasticTaskQueue::JoinRetired(std::unique_lock<std::mutex>& guard) {
    if (retired.empty()) return;
    std::list<std::thread> joining;
    joining.swap(retired);
    guard.unlock();
    for (auto& worker : joining) worker.join();  // each has left its loop already
    guard.lock();
}

void ElasticTaskQueue::enqueue(std::function<void()> task) {
    std::unique_lock guard(lock);
    if (stopping) return;
    JoinRetired(guard);
    tasks.push_back(std::move(task));
    // Idle workers take queued tasks first; start a new one only when none is waiting for work.
    if (idle >= tasks.size() || workers.size() >= maxThreads) {
        guard.unlock();
        wake.notify_one();
        return;
    }
    const Worker self = workers.emplace(workers.end());
    *self = std::thread([this, self] { Work(self); });  // Work() waits for the lock held here
}

void ElasticTaskQueue::shutdown() {
    std::list<std::thread> joining;
    {
        std::lock_guard guard(lock);
        stopping = true;
        joining.swap(workers);
        joining.splice(joining.end(), retired);
    }
    wake.notify_all();
    // No worker retires once stopping is set, so these are all there are.
    for (auto& worker : joining)
        if (worker.joinable()) worker.join();
}

size_t ElasticTaskQueue::threads() const {
    std::lock_guard guard(lock);
    return workers.size();
}

void ElasticTaskQueue::Work(Worker self) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock guard(lock);
            ++idle;
            const bool woken = wake.wait_for(guard, idleRetire, [this] { return stopping || !tasks.empty(); });
            --idle;
            if (!woken && !stopping) {
                // Idle too long: hand its own thread to be joined by whoever comes next.
                retired.splice(retired.end(), workers, self);
                return;
            }
            // Queued tasks still run when stopping; the server has ended their connections, so they end quickly.
            if (tasks.empty()) return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        task();
    }
}

}  // namespace Tessel::Vela::LocalCloud
