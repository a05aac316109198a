// SyntheticRecording: makes a frame stream of a camera walking through the synthetic room
// (ar/synth/SyntheticRoom.h, ar/synth/SyntheticCameraPath.h), for tests and demos:
//   - the ".tfs" file: every frame's image (JPEG), timestamp, motion-tracking pose, tracking status
//     and intrinsics, plus ground truth: a GTHD chunk with the map-from-tracking transform and the
//     map's place on the earth, and per frame a GTRU chunk with the true camera pose in the map and
//     the motion-tracking pose (see docs/tfs-format.md);
//   - a plausible accelerometer and location reading per frame, for the stream's sidecar, which the
//     sidecar record writes (framestream/SyntheticFrameStream.h writes both).
// Motion tracking here is perfect (no drift): its world is the map turned and moved so that it
// starts at the first camera pose, upright, as a device's tracking would. Tracking reports Limited
// for the first 0.2 s, then Tracking.
//
// Thread-safe: each call is independent (it renders on several threads).
#pragma once

#include "ar/Pose.h"
#include "ar/SensorReadings.h"
#include "ar/synth/SyntheticCameraPath.h"
#include "ar/synth/SyntheticRoom.h"
#include "ar/tfs/TfsFormat.h"

#include <filesystem>
#include <optional>
#include <vector>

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
    int renderThreads = 0;  // 0: one per processor
};

struct SyntheticResult {
    std::uint32_t frames = 0;
    double duration = 0;
    std::filesystem::path streamPath;
    std::optional<std::filesystem::path> sidecarPath;  // set by the writer of the sidecar, when it wrote one
    std::vector<SensorReadings> readings;              // what the sidecar holds, per frame
};

class SyntheticRecording {
public:
    // The frame source the stream names, and the sidecar's device with it.
    static constexpr const char* FrameSourceName = "MotionTracker";

    // The intrinsics of the synthetic camera for these options.
    static CameraParametersData Camera(const SyntheticOptions& options);
    // The map-from-tracking transform: tracking starts at the first pose, upright.
    static Pose MapFromTracking(const SyntheticCameraPath& path);
    // The readings of the frame at `seconds` after the start, stamped with `frameTimestamp`.
    static SensorReadings ReadingsAt(const SyntheticCameraPath& path, const SyntheticOptions& options, double seconds,
                                     double frameTimestamp);

    // Writes the stream and returns its readings per frame. Throws Tfs::TfsIoError, Engine::FileError.
    static SyntheticResult Write(const std::filesystem::path& streamPath, const SyntheticOptions& options);
};

}  // namespace Tessel::AR::Synth
