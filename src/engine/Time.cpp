#include "engine/Time.h"

#include "engine/detail/EngineContext.h"

namespace Tessel::Engine {

double Time::time() { return Detail::Context().time; }
double Time::deltaTime() { return Detail::Context().deltaTime; }
std::int64_t Time::frameCount() { return Detail::Context().frameCount; }
double Time::timeSinceLevelLoad() {
    const auto& context = Detail::Context();
    return context.time - context.levelLoadTime;
}
double Time::realtimeSinceStartup() {
    const auto& context = Detail::Context();
    if (!context.realClock) {
        return context.time;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - context.startedAt).count();
}

}  // namespace Tessel::Engine
