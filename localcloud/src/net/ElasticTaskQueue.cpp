#include "net/ElasticTaskQueue.h"

namespace Tessel::Vela::LocalCloud {

ElasticTaskQueue::ElasticTaskQueue(size_t maxThreads) : maxThreads(maxThreads < 1 ? 1 : maxThreads) {}

ElasticTaskQueue::~ElasticTaskQueue() { shutdown(); }

void ElasticTaskQueue::enqueue(std::function<void()> task) {
    std::unique_lock guard(lock);
    if (stopping) return;
    tasks.push_back(std::move(task));
    // Idle workers take queued tasks first; start a new one only when none is waiting for work.
    if (idle >= tasks.size() || workers.size() >= maxThreads) {
        guard.unlock();
        wake.notify_one();
        return;
    }
    workers.emplace_back([this] { Work(); });
}

void ElasticTaskQueue::shutdown() {
    std::vector<std::thread> joining;
    {
        std::lock_guard guard(lock);
        stopping = true;
        joining.swap(workers);
    }
    wake.notify_all();
    for (auto& worker : joining)
        if (worker.joinable()) worker.join();
}

void ElasticTaskQueue::Work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock guard(lock);
            ++idle;
            wake.wait(guard, [this] { return stopping || !tasks.empty(); });
            --idle;
            // Queued tasks still run when stopping; the server has shut their sockets, so they end quickly.
            if (tasks.empty()) return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        task();
    }
}

}  // namespace Tessel::Vela::LocalCloud
