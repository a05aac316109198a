#include "ar/synth/SyntheticRecording.h"

#include "ar/runtime/Engine.h"
#include "ar/frames/JpegCodec.h"
#include "ar/tfs/TfsWriter.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace Tessel::AR::Synth {

namespace {

constexpr double StandardGravity = 9.80665;
// Treated as constant over the room; a degree of longitude is shortened by the cosine of the
// latitude where it is used.
constexpr double MetresPerDegreeLatitude = 111320.0;
constexpr double LimitedSeconds = 0.2;

}  // namespace

CameraParametersData SyntheticRecording::Camera(const SyntheticOptions& options) {
    CameraParametersData camera;
    camera.size = {options.width, options.height};
    // Half the width divided by the tangent of half the angle: 640 pixels at 60 degrees give 320 /
    // 0.577, about 554. The same value serves both axes, so pixels are square and the vertical
    // field of view follows from the height (about 47 degrees for 480 rows).
    const float focal =
        static_cast<float>(options.width) * 0.5f / std::tan(glm::radians(options.horizontalFieldOfViewDegrees) * 0.5f);
    camera.focalLength = {focal, focal};
    camera.principalPoint = {static_cast<float>(options.width) * 0.5f, static_cast<float>(options.height) * 0.5f};
    camera.cameraDeviceType = CameraDeviceType::Back;
    camera.cameraOrientation = options.cameraOrientation;
    return camera;
}

Pose SyntheticRecording::MapFromTracking(const SyntheticCameraPath& path) {
    const Pose first = path.At(0.0);
    const glm::vec3 forward = first.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    // Only the heading is taken from the first pose. Its pitch and roll stay in the tracking
    // poses, which keeps the tracking world's y axis vertical. A yaw turns (0, 0, 1) into (sin, 0,
    // cos), hence x before z.
    const float yaw = std::atan2(forward.x, forward.z);
    return {first.position, glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f))};
}

SyntheticRoom SyntheticRecording::Room(const SyntheticOptions& options) {
    SyntheticRoom room;
    room.brightness = options.brightness;
    room.SetTags(options.tags);
    return room;
}

std::vector<std::uint8_t> SyntheticRecording::RenderFrame(const SyntheticRoom& room, const SyntheticOptions& options,
                                                          double seconds, std::uint32_t frameIndex) {
    const CameraParametersData camera = Camera(options);
    std::vector<std::uint8_t> rgb;
    // Blur needs both an open shutter and at least two samples; otherwise one sharp render at the
    // frame time is used.
    if (options.exposureSeconds > 0 && options.blurSamples > 1) {
        std::vector<float> sum;
        for (int sample = 0; sample < options.blurSamples; ++sample) {
            // Samples sit at the middle of equal slices of the exposure, centred on the frame
            // time. With 6 samples the offsets run from -5/12 to +5/12 of the exposure, so the
            // blur does not shift the picture in time.
            const double offset =
                options.exposureSeconds *
                ((static_cast<double>(sample) + 0.5) / static_cast<double>(options.blurSamples) - 0.5);
            const std::vector<std::uint8_t> part =
                room.Render(options.path.At(seconds + offset), camera, options.renderThreads);
            if (sum.empty()) sum.assign(part.size(), 0.0f);
            // Summed as floats because bytes would overflow at the second bright sample; rounding
            // happens once, after the average.
            for (std::size_t i = 0; i < part.size(); ++i) sum[i] += static_cast<float>(part[i]);
        }
        rgb.resize(sum.size());
        const float scale = 1.0f / static_cast<float>(options.blurSamples);
        for (std::size_t i = 0; i < sum.size(); ++i) rgb[i] = static_cast<std::uint8_t>(std::lround(sum[i] * scale));
    } else {
        rgb = room.Render(options.path.At(seconds), camera, options.renderThreads);
    }
    if (options.noiseSigma > 0) {
        // Seeding from the frame index makes the noise differ between frames yet repeat for the
        // same frame, whatever order frames are rendered in.
        std::mt19937 random(0x9e3779b9u ^ frameIndex);
        std::normal_distribution<float> noise(0.0f, options.noiseSigma);
        for (std::uint8_t& value : rgb) {
            // Noise can push a value past either end, and without the clamp the conversion to a
            // byte would wrap bright pixels to dark.
            value =
                static_cast<std::uint8_t>(std::clamp(std::lround(static_cast<float>(value) + noise(random)), 0L, 255L));
        }
    }
    return rgb;
}

SensorReadings SyntheticRecording::ReadingsAt(const SyntheticCameraPath& path, const SyntheticOptions& options,
                                              double seconds, double frameTimestamp) {
    SensorReadings readings;
    readings.frameTimestamp = frameTimestamp;
    const Pose pose = path.At(seconds);
    // Gravity plus the motion's own acceleration, in g, along the camera's axes (x right, y up,
    // z forward): a device held upright and still reads (0, -1, 0).
    const glm::vec3 world =
        path.AccelerationAt(seconds) / static_cast<float>(StandardGravity) - glm::vec3(0.0f, 1.0f, 0.0f);
    // The inverse rotation takes a map vector into the camera's axes, so a tilted camera sees part
    // of gravity on its other axes.
    const glm::vec3 device = glm::inverse(pose.rotation) * world;
    readings.accelerometer = AccelerometerResult{device.x, device.y, device.z, frameTimestamp};
    // The map's +z points north and +x east.
    LocationResult location;
    location.latitude = options.originLatitude + static_cast<double>(pose.position.z) / MetresPerDegreeLatitude;
    // At latitude 31.23 the cosine is about 0.855, so a degree of longitude spans roughly 95,200 m
    // and 2 m east adds about 0.000021 degrees.
    location.longitude =
        options.originLongitude + static_cast<double>(pose.position.x) /
                                      (MetresPerDegreeLatitude * std::cos(glm::radians(options.originLatitude)));
    location.altitude = options.originAltitude + static_cast<double>(pose.position.y);
    location.horizontalAccuracy = 4.0;
    location.verticalAccuracy = 6.0;
    location.hasAltitude = location.hasHorizontalAccuracy = location.hasVerticalAccuracy = true;
    readings.location = location;
    return readings;
}

SyntheticResult SyntheticRecording::Write(const std::filesystem::path& streamPath, const SyntheticOptions& options) {
    // Written so that NaN fails every comparison, and checked before any number becomes a count.
    const bool sized = options.width > 0 && options.height > 0 && options.width <= Tfs::MaxImageSide &&
                       options.height <= Tfs::MaxImageSide;
    const bool timed = options.framesPerSecond > 0 && options.framesPerSecond <= MaxSyntheticFramesPerSecond &&
                       options.seconds > 0 && options.seconds <= MaxSyntheticSeconds &&
                       options.seconds * options.framesPerSecond <= MaxSyntheticFrames &&
                       std::isfinite(options.startTimestamp);
    if (!sized || !timed) {
        throw std::invalid_argument(
            fmt::format("synthetic recording of {}x{} at {} fps for {} s is not possible (at most {}x{}, {} fps, {} s "
                        "and {} frames)",
                        options.width, options.height, options.framesPerSecond, options.seconds, Tfs::MaxImageSide,
                        Tfs::MaxImageSide, MaxSyntheticFramesPerSecond, MaxSyntheticSeconds, MaxSyntheticFrames));
    }
    const SyntheticRoom room = Room(options);
    const SyntheticCameraPath& path = options.path;
    const CameraParametersData camera = Camera(options);
    const Pose mapFromTracking = MapFromTracking(path);
    const Pose trackingFromMap = mapFromTracking.Inverse();
    const auto frames =
        static_cast<std::uint32_t>(std::max(1.0, std::floor(options.seconds * options.framesPerSecond + 1e-9)));

    Tfs::StreamHeader header;
    header.createdUnixMilliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    header.producer = fmt::format("Tessel engine {} (synthetic room)", Engine::versionString());
    header.frameSourceName = FrameSourceName;
    Tfs::TfsWriter writer(streamPath, header, Tfs::TfsWriter::Publish::WhenClosed);
    writer.WriteGroundTruthHeader(
        {"synthetic-room-1", mapFromTracking, options.originLatitude, options.originLongitude, options.originAltitude});

    SyntheticResult result;
    result.streamPath = streamPath;
    double walked = 0;
    glm::vec3 previous = path.At(0.0).position;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double seconds = static_cast<double>(i) / options.framesPerSecond;
        const double timestamp = options.startTimestamp + seconds;
        const Pose mapPose = path.At(seconds);
        walked += static_cast<double>(glm::length(mapPose.position - previous));
        previous = mapPose.position;
        const Pose trackingPose = options.drift.At(seconds, walked) * trackingFromMap * mapPose;
        const std::vector<std::uint8_t> rgb = RenderFrame(room, options, seconds, i);

        Tfs::FrameRecord frame;
        frame.timestamp = timestamp;
        frame.hasSpatialInformation = true;
        frame.trackingStatus =
            seconds < LimitedSeconds ? MotionTrackingStatus::Limited : MotionTrackingStatus::Tracking;
        frame.cameraPose = trackingPose;
        frame.intrinsics = camera.ToRecorded();
        frame.imageWidth = options.width;
        frame.imageHeight = options.height;
        frame.imageBytes = std::make_shared<const std::vector<std::uint8_t>>(
            JpegCodec::EncodeRgb(rgb, options.width, options.height, options.jpegQuality));
        writer.WriteFrame(frame);
        writer.WriteGroundTruth({0, mapPose, trackingPose});
        result.readings.push_back(ReadingsAt(path, options, seconds, timestamp));
    }
    writer.Close();
    result.frames = frames;
    result.duration = static_cast<double>(frames - 1) / options.framesPerSecond;

    return result;
}

}  // namespace Tessel::AR::Synth
