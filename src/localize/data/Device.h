// Device: facts about the device a record was made on — the frame source kind, operating system,
// processor, memory and the device's identifier, model and name as the platform reports them.
// Written by name into result records and frame-stream sidecars. A plain record; the owner of the
// record owns it. Construction reads the platform services (engine/platform/SystemInfo.h, engine/platform/AndroidBuild.h)
// and the process-wide Android build suffix cache, which is guarded, so any thread may construct one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Tessel::Vela::Validation::Data {

struct Device {
    std::string vioDevice;
    std::string operatingSystem;
    std::string processorType;
    std::int32_t processorFrequency = 0;
    std::int32_t processorCount = 0;
    std::int32_t systemMemorySize = 0;
    std::string deviceUniqueIdentifier;
    std::string deviceModel;
    std::string deviceName;

    // Empty record, for reading.
    Device() = default;
    // Fills every field from the running platform; `vioDevice` names the session's frame source (see
    // VioDeviceName). On Android the model text is followed by the cached Android build suffix.
    explicit Device(std::string vioDevice);

    // The frame-source text of `vioDevice`: the frame source's full type name without the SDK prefix
    // "tessel." and without every "FrameSource" ("tessel.ARCoreFrameSource" gives "ARCore"); "-" when the
    // session has no frame source (an empty type name).
    static std::string VioDeviceName(std::string_view frameSourceTypeName);

    // " (Device = <DEVICE>, Model = <MODEL>)" once a Device was made on Android (or the lookup's failure
    // message when the build facts could not be read); empty before that and on other platforms.
    static std::string AndroidBuildSuffix();
    // Empties the cache, so the next Device made on Android looks the build facts up again (tests).
    static void ClearAndroidBuildSuffix();

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("vioDevice", self.vioDevice);
        visit("operatingSystem", self.operatingSystem);
        visit("processorType", self.processorType);
        visit("processorFrequency", self.processorFrequency);
        visit("processorCount", self.processorCount);
        visit("systemMemorySize", self.systemMemorySize);
        visit("deviceUniqueIdentifier", self.deviceUniqueIdentifier);
        visit("deviceModel", self.deviceModel);
        visit("deviceName", self.deviceName);
    }

    bool operator==(const Device&) const = default;
};

}  // namespace Tessel::Vela::Validation::Data
