#include "engine/AndroidBuild.h"

#include "engine/Engine.h"

#include <mutex>
#include <variant>

namespace Tessel::Engine {

namespace {

std::mutex mutex;
std::variant<std::string, AndroidBuildInfo> current{std::string("android.os.Build is not available on this system")};

}  // namespace

AndroidBuildInfo AndroidBuild::Read() {
    std::lock_guard lock(mutex);
    if (const auto* info = std::get_if<AndroidBuildInfo>(&current)) return *info;
    throw std::runtime_error(std::get<std::string>(current));
}

void AndroidBuild::Set(const AndroidBuildInfo& info) {
    std::lock_guard lock(mutex);
    current = info;
}

void AndroidBuild::SetLookupFailure(const std::string& message) {
    std::lock_guard lock(mutex);
    current = message;
}

void AndroidBuild::Reset() { SetLookupFailure("android.os.Build is not available on this system"); }

namespace {
// Every engine reset (each test's EngineScope) restores the defaults.
const bool resetRegistered = (AddResetHandler([] { AndroidBuild::Reset(); }), true);
}  // namespace

}  // namespace Tessel::Engine
