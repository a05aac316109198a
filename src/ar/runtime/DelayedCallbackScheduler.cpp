#include "ar/runtime/DelayedCallbackScheduler.h"

#include "base/Log.h"

namespace Tessel::AR {

void DelayedCallbackScheduler::Schedule(std::function<void()> callback) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(callback));
}

std::size_t DelayedCallbackScheduler::RunAll() {
    std::deque<std::function<void()>> due;
    {
        std::lock_guard lock(mutex);
        due.swap(queue);
    }
    for (auto& callback : due) {
        try {
            if (callback) callback();
        } catch (const std::exception& e) {
            Engine::Log::Error("AR scheduler: a callback failed: {}", e.what());
        }
    }
    return due.size();
}

std::size_t DelayedCallbackScheduler::pending() const {
    std::lock_guard lock(mutex);
    return queue.size();
}

}  // namespace Tessel::AR
