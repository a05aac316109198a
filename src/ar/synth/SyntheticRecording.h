// SyntheticRecording: makes a frame stream of a camera walking through the synthetic room
// (ar/synth/SyntheticRoom.h, ar/synth/SyntheticCameraPath.h), for tests and demos:
//   - the ".tfs" file: every frame's image (JPEG), timestamp, motion-tracking pose, tracking status
//     and intrinsics, plus ground truth: a GTHD chunk with the map-from-tracking transform and the
//     map's place on the earth, and per frame a GTRU chunk with the true camera pose in the map and
//     the motion-tracking pose (see docs/tfs-format.md);
//   - a plausible accelerometer and location reading per frame, for the stream's sidecar, which the
//     sidecar record writes (framestream/record/SyntheticFrameStream.h writes both).
// Motion tracking starts out aligned: its world is the map turned and moved so that it starts at the
// first camera pose, upright, as a device's tracking would; from there it drifts with the distance
// walked (ar/synth/SyntheticDrift.h), so GTRU's tracking pose is what the device reported and the map
// pose is the truth. Tracking reports Limited for the first 0.2 s, then Tracking.
// The room may carry AprilTags, and the camera's light, motion blur and sensor noise are settings.
//
// Thread-safe: each call is independent (it renders on several threads).
#pragma once

#include "ar/frames/Pose.h"
#include "ar/sensors/SensorReadings.h"
#include "ar/synth/SyntheticCameraPath.h"
#include "ar/synth/SyntheticDrift.h"
#include "ar/synth/SyntheticRoom.h"
#include "ar/tfs/TfsFormat.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace Tessel::AR::Synth {

// Longest recording, highest frame rate and most frames Write accepts: an hour at a camera's rate is
// already far beyond what a test or a demo needs.
inline constexpr double MaxSyntheticSeconds = 3600.0;
inline constexpr double MaxSyntheticFramesPerSecond = 240.0;
inline constexpr double MaxSyntheticFrames = 100000.0;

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

    SyntheticCameraPath path;
    SyntheticDrift drift;
    std::vector<SyntheticTag> tags;  // on the room's walls (ar/synth/SyntheticTags.h)
    float brightness = 1.0f;         // the room's light: 1 well lit, 0.25 dim
    double exposureSeconds = 0;      // motion blur: the shutter stays open this long around the frame time
    int blurSamples = 6;             // renders averaged over the exposure
    float noiseSigma = 0;            // sensor noise: standard deviation in 0..255 levels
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
    // The map-from-tracking transform at the start: tracking starts at the first pose, upright.
    static Pose MapFromTracking(const SyntheticCameraPath& path);
    // The room the options describe (its tags and light).
    static SyntheticRoom Room(const SyntheticOptions& options);
    // The picture of the frame at `seconds` after the start: the room seen along the path, blurred
    // over the exposure and with sensor noise (the same for the same frame index). RGB rows.
    static std::vector<std::uint8_t> RenderFrame(const SyntheticRoom& room, const SyntheticOptions& options,
                                                 double seconds, std::uint32_t frameIndex);
    // The readings of the frame at `seconds` after the start, stamped with `frameTimestamp`.
    static SensorReadings ReadingsAt(const SyntheticCameraPath& path, const SyntheticOptions& options, double seconds,
                                     double frameTimestamp);

    // Writes the stream and returns its readings per frame. Throws Tfs::TfsIoError, Engine::FileError.
    static SyntheticResult Write(const std::filesystem::path& streamPath, const SyntheticOptions& options);
};

}  // namespace Tessel::AR::Synth
