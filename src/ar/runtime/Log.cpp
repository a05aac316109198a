#include "ar/runtime/Log.h"

#include "engine/scene/Engine.h"
#include "base/Log.h"

#include <mutex>

namespace Tessel::AR {

namespace {

struct Route {
    std::shared_ptr<DelayedCallbackScheduler> scheduler;
    Log::LogFunc func;
};

std::mutex& routeMutex() {
    static std::mutex mutex;
    return mutex;
}

Route& route() {
    static Route instance;
    return instance;
}

// A reset puts engine lines back on the platform log, whether or not a controller was ever set up.
const Engine::ResetHandlerRegistration resetRegistration{[] { Log::resetLogFunc(); }};

}  // namespace

void Log::setLogFuncWithScheduler(std::shared_ptr<DelayedCallbackScheduler> scheduler, LogFunc func) {
    std::lock_guard lock(routeMutex());
    route() = {std::move(scheduler), std::move(func)};
}

void Log::resetLogFunc() {
    std::lock_guard lock(routeMutex());
    route() = {};
}

void Log::Write(LogLevel level, std::string message) {
    Route current;
    {
        std::lock_guard lock(routeMutex());
        current = route();
    }
    if (!current.func) {
        Engine::Log::Write(level, message);
    } else if (current.scheduler) {
        current.scheduler->Schedule([func = current.func, level, text = std::move(message)] { func(level, text); });
    } else {
        current.func(level, message);
    }
}

}  // namespace Tessel::AR
