// AndroidBuild: the DEVICE and MODEL texts of the Android system build (android.os.Build). There is
// no Android system here, so the values are whatever a test or a posing run sets; reading them when
// none are set fails like a failed lookup on a device, with an exception whose message the callers
// show in place of the values. Thread-safe.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace Tessel::Engine {

struct AndroidBuildInfo {
    std::string DEVICE;
    std::string MODEL;
    bool operator==(const AndroidBuildInfo&) const = default;
};

class AndroidBuild {
public:
    // The build texts; throws std::runtime_error when they cannot be read.
    static AndroidBuildInfo Read();

    static void Set(const AndroidBuildInfo& info);
    // Makes Read() fail with this message.
    static void SetLookupFailure(const std::string& message);
    // No values: Read() fails with "android.os.Build is not available on this system".
    static void Reset();
};

}  // namespace Tessel::Engine
