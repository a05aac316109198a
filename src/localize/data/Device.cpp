#include "localize/data/Device.h"

#include "engine/platform/AndroidBuild.h"
#include "engine/platform/Application.h"
#include "engine/platform/SystemInfo.h"

#include <exception>
#include <mutex>

namespace Tessel::Vela::Validation::Data {

namespace {

std::mutex suffixMutex;
std::string androidBuildSuffix;  // guarded by suffixMutex

// Fills the cache on first use on Android; the cache never changes again until cleared.
std::string CachedAndroidBuildSuffix() {
    // Held during the lookup as well, so threads arriving together trigger a single read.
    std::lock_guard lock(suffixMutex);
    if (androidBuildSuffix.empty()) {
        try {
            const Engine::AndroidBuildInfo build = Engine::AndroidBuild::Read();
            androidBuildSuffix = " (Device = " + build.DEVICE + ", Model = " + build.MODEL + ")";
        } catch (const std::exception& error) {
            // The failure text fills the cache too, so later calls return it instead of trying
            // again.
            androidBuildSuffix = error.what();
        }
    }
    return androidBuildSuffix;
}

void ReplaceAll(std::string& text, std::string_view what) {
    // Searching resumes at the erased position, where the following text has moved up. `what` must
    // not be empty, or the loop would never end.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
}

}  // namespace

Device::Device(std::string vio)
    : vioDevice(std::move(vio)),
      operatingSystem(Engine::SystemInfo::operatingSystem()),
      processorType(Engine::SystemInfo::processorType()),
      processorFrequency(Engine::SystemInfo::processorFrequency()),
      processorCount(Engine::SystemInfo::processorCount()),
      systemMemorySize(Engine::SystemInfo::systemMemorySize()),
      deviceUniqueIdentifier(Engine::SystemInfo::deviceUniqueIdentifier()),
      deviceModel(Engine::SystemInfo::deviceModel()),
      deviceName(Engine::SystemInfo::deviceName()) {
    if (Engine::Application::platform() == Engine::RuntimePlatform::Android) {
        deviceModel += CachedAndroidBuildSuffix();
    }
}

std::string Device::VioDeviceName(std::string_view frameSourceTypeName) {
    if (frameSourceTypeName.empty()) return "-";
    std::string name(frameSourceTypeName);
    constexpr std::string_view prefix = "tessel.";
    // Only a leading prefix is dropped. "tessel.FrameSource" ends as an empty string, not "-",
    // since the dash is reserved for empty input.
    if (name.starts_with(prefix)) name.erase(0, prefix.size());
    ReplaceAll(name, "FrameSource");
    return name;
}

std::string Device::AndroidBuildSuffix() {
    // Returns a copy made under the lock and starts no lookup of its own.
    std::lock_guard lock(suffixMutex);
    return androidBuildSuffix;
}

void Device::ClearAndroidBuildSuffix() {
    std::lock_guard lock(suffixMutex);
    androidBuildSuffix.clear();
}

}  // namespace Tessel::Vela::Validation::Data
