#include "engine/platform/AndroidBuild.h"

#include "engine/scene/Engine.h"

#include <mutex>
#include <variant>

namespace Tessel::Engine {

namespace {

constexpr const char* notAvailable = "android.os.Build is not available on this system";

std::mutex mutex;
// Function-local so that it is ready however early it is first used.
std::variant<std::string, AndroidBuildInfo>& Current() {
    static std::variant<std::string, AndroidBuildInfo> current{std::string(notAvailable)};
    return current;
}

}  // namespace

AndroidBuildInfo AndroidBuild::Read() {
    std::lock_guard lock(mutex);
    if (const auto* info = std::get_if<AndroidBuildInfo>(&Current())) return *info;
    throw std::runtime_error(std::get<std::string>(Current()));
}

void AndroidBuild::Set(const AndroidBuildInfo& info) {
    std::lock_guard lock(mutex);
    Current() = info;
}

void AndroidBuild::SetLookupFailure(const std::string& message) {
    std::lock_guard lock(mutex);
    Current() = message;
}

void AndroidBuild::Reset() { SetLookupFailure(notAvailable); }

namespace {
// Every engine reset (each test's EngineScope) restores the defaults.
const ResetHandlerRegistration resetRegistration{[] { AndroidBuild::Reset(); }};
}  // namespace

}  // namespace Tessel::Engine
