#include "base/ThreadWorker.h"

#include "base/Contract.h"
#include "base/Log.h"

namespace Tessel::AR {

ThreadWorker::~ThreadWorker() { Dispose(); }

bool ThreadWorker::Run(std::function<void()> task) {
    {
        std::lock_guard lock(mutex);
        if (stopping) {
            Engine::Log::Warning("ThreadWorker: a task was handed over after Dispose and is not run");
            return false;
        }
        tasks.push_back(std::move(task));
        if (!thread.joinable()) thread = std::thread([this] { Loop(); });
    }
    wake.notify_one();
    return true;
}

void ThreadWorker::Dispose() {
    std::thread ending;
    {
        std::lock_guard lock(mutex);
        stopping = true;
        ending = std::move(thread);
    }
    if (!ending.joinable()) return;
    VELA_ENGINE_REQUIRE(
        ending.get_id() != std::this_thread::get_id(),
        "ThreadWorker::Dispose was called from one of its own tasks; dispose it from the thread that owns it");
    wake.notify_one();
    ending.join();
}

bool ThreadWorker::disposed() const {
    std::lock_guard lock(mutex);
    return stopping;
}

std::size_t ThreadWorker::pending() const {
    std::lock_guard lock(mutex);
    return tasks.size() + running;
}

void ThreadWorker::Loop() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !tasks.empty(); });
        if (tasks.empty()) return;  // stopping, and everything queued has run
        std::function<void()> task = std::move(tasks.front());
        tasks.pop_front();
        ++running;
        lock.unlock();
        try {
            if (task) task();
        } catch (const std::exception& e) {
            Engine::Log::Error("ThreadWorker: a task failed: {}", e.what());
        } catch (...) {
            Engine::Log::Error("ThreadWorker: a task failed with an unknown error");
        }
        task = nullptr;  // release what it captured before taking the lock again
        lock.lock();
        --running;
    }
}

}  // namespace Tessel::AR
