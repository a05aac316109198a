// FrameStreamSidecar: what the frame player takes from the JSON sidecar of a frame stream (the stream's
// path followed by ".json"): the recording platform (`application` `platform`), the kind of frame
// source (`device` `vioDevice`) and, per recorded frame, the `deviceInput` entries (`frameTimestamp`,
// `accelerometer` x/y/z/timestamp, `location` latitude/longitude/altitude/horizontalAccuracy/
// verticalAccuracy). Members it does not use are ignored; an absent or null optional member is empty.
//
// Only reads: the sidecar record (framestream/record/FrameData.h) is the one writer of sidecars.
// Pure values and functions; thread-safe.
#pragma once

#include "ar/sensors/SensorReadings.h"
#include "primitives/Optional.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::AR {

// The sidecar is not valid JSON or a member has the wrong type; what() names the member.
class SidecarError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FrameStreamSidecar {
public:
    // The sidecar of a stream: its full path followed by ".json".
    static std::filesystem::path PathFor(const std::filesystem::path& streamPath);

    // Reads a sidecar file. A missing file throws std::filesystem::filesystem_error with
    // std::errc::no_such_file_or_directory; bad content throws SidecarError.
    static FrameStreamSidecar Load(const std::filesystem::path& path);
    static FrameStreamSidecar Parse(std::string_view json);

    Tessel::Optional<std::string> platform;
    Tessel::Optional<std::string> vioDevice;
    std::vector<SensorReadings> entries;  // ordered by frameTimestamp

    // The entry of the frame with this timestamp, or else the latest entry before it; nullptr when
    // every entry is later.
    const SensorReadings* ReadingsFor(double frameTimestamp) const;
};

}  // namespace Tessel::AR
