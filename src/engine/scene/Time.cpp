#include "engine/scene/Time.h"

#include "engine/detail/EngineContext.h"

namespace Tessel::Engine {

double Time::time() { return Detail::Context().clock().time(); }
double Time::deltaTime() { return Detail::Context().clock().deltaTime(); }
std::int64_t Time::frameCount() { return Detail::Context().clock().frameCount(); }
double Time::timeSinceLevelLoad() { return Detail::Context().clock().sinceLevelLoad(); }
double Time::realtimeSinceStartup() { return Detail::Context().clock().realtimeSinceStartup(); }

}  // namespace Tessel::Engine
