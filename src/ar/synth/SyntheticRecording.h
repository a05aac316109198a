// SyntheticRecording: makes a frame stream of a camera walking through the synthetic room
// (ar/synth/SyntheticRoom.h, ar/synth/SyntheticCameraPath.h), for tests and demos:
//   - the ".tfs" file: every frame's image (JPEG), timestamp, motion-tracking pose, tracking status
//     and intrinsics, plus ground truth: a GTHD chunk with the map-from-tracking transform and the
//     map's place on the earth, and per frame a GTRU chunk with the true camera pose in the map and
//     the motion-tracking pose (see docs/tfs-format.md);
//   - the sidecar (stream path + ".json") with a plausible accelerometer and location reading per
//     frame, in the shape the frame player reads (ar/FrameStreamSidecar.h).
// Motion tracking here is perfect (no drift): its world is the map turned and moved so that it
// starts at the first camera pose, upright, as a device's tracking would. Tracking reports Limited
// for the first 0.2 s, then Tracking.
//
// Thread-safe: each call is independent (it renders on several threads).
#pragma once

#include "ar/FrameStreamSidecar.h"
#include "ar/Pose.h"
#include "ar/synth/SyntheticCameraPath.h"
#include "ar/synth/SyntheticRoom.h"
#include "ar/tfs/TfsFormat.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace Tessel::AR::Synth {

struct SyntheticOptions {
    int width = 640;
    int height = 480;
    double framesPerSecond = 30.0;
    double seconds = 5.0;
    double startTimestamp = 100.0;  // frame clock of the first frame, seconds
    float horizontalFieldOfViewDegrees = 60.0f;
    int jpegQuality = 90;
    int cameraOrientation = 0;  // recorded sensor mounting angle (90 for a phone's back camera)
    double originLatitude = 31.2304;
    double originLongitude = 121.4737;
    double originAltitude = 10.0;
    bool writeSidecar = true;
    int renderThreads = 0;  // 0: one per processor
};

struct SyntheticResult {
    std::uint32_t frames = 0;
    double duration = 0;
    std::filesystem::path streamPath;
    std::optional<std::filesystem::path> sidecarPath;
    std::vector<SensorReadings> readings;  // what the sidecar holds, per frame
};

class SyntheticRecording {
public:
    // The intrinsics of the synthetic camera for these options.
    static CameraParametersData Camera(const SyntheticOptions& options);
    // The map-from-tracking transform: tracking starts at the first pose, upright.
    static Pose MapFromTracking(const SyntheticCameraPath& path);
    // The readings of the frame at `seconds` after the start, stamped with `frameTimestamp`.
    static SensorReadings ReadingsAt(const SyntheticCameraPath& path, const SyntheticOptions& options, double seconds,
                                     double frameTimestamp);

    // Writes the stream (and the sidecar unless switched off). Throws Tfs::TfsIoError, Engine::FileError.
    // `sidecarWriter`, when given, writes the sidecar instead of the built-in writer (for callers
    // with their own record form); it receives the sidecar path and the readings.
    static SyntheticResult Write(
        const std::filesystem::path& streamPath, const SyntheticOptions& options,
        const std::function<void(const std::filesystem::path&, const std::vector<SensorReadings>&)>& sidecarWriter = {});
};

}  // namespace Tessel::AR::Synth
