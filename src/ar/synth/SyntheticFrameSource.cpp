#include "ar/synth/SyntheticFrameSource.h"

#include "engine/scene/Time.h"

#include <cmath>

namespace Tessel::AR::Synth {

namespace {
constexpr double LimitedSeconds = 0.2;
}

SyntheticFrameSource::SyntheticFrameSource() {
    // Upright, as a phone held in portrait shows it: the portrait window sees the whole picture.
    Options.width = 270;
    Options.height = 480;
    Options.framesPerSecond = 15.0;
    // The layout needs the room's size, and the room is rebuilt afterwards because that step is
    // what puts the tags on its walls.
    Options.tags = LayTagsOnWalls(TagLayout{}, Room.halfWidth, Room.halfDepth);
    Room = SyntheticRecording::Room(Options);
}

bool SyntheticFrameSource::Open(std::string& error) {
    if (Options.width <= 0 || Options.height <= 0 || !(Options.framesPerSecond > 0)) {
        error = "the synthetic camera needs a positive size and frame rate";
        return false;
    }
    opened = true;
    openedAt = Engine::Time::time();
    // Minus one lets frame 0 through, so reopening starts the walk again; the delivered count
    // carries on.
    lastIndex = -1;
    return true;
}

Pose SyntheticFrameSource::MapPoseOf(std::int64_t index) const {
    return Path.At(static_cast<double>(index) / Options.framesPerSecond);
}

std::shared_ptr<const InputFrameData> SyntheticFrameSource::RenderFrame(std::int64_t index) const {
    const double seconds = static_cast<double>(index) / Options.framesPerSecond;
    const Pose mapPose = Path.At(seconds);
    const CameraParametersData camera = SyntheticRecording::Camera(Options);
    auto frame = std::make_shared<InputFrameData>();
    frame->index = index;
    frame->timestamp = Options.startTimestamp + seconds;
    frame->hasSpatialInformation = true;
    frame->trackingStatus = seconds < LimitedSeconds ? MotionTrackingStatus::Limited : MotionTrackingStatus::Tracking;
    frame->cameraPose = SyntheticRecording::MapFromTracking(Path).Inverse() * mapPose;
    frame->cameraParameters = camera;
    frame->image =
        ImageBuffer::FromRgb(Options.width, Options.height, Room.Render(mapPose, camera, Options.renderThreads));
    return frame;
}

std::shared_ptr<const InputFrameData> SyntheticFrameSource::TakeFrame() {
    if (!opened) return nullptr;
    // The small addition keeps a product just below a whole number from falling back a frame. At
    // 15 fps, 0.21 s gives 3.15 and so frame 3, even if frame 0 was the last one taken.
    const auto index =
        static_cast<std::int64_t>(std::floor((Engine::Time::time() - openedAt) * Options.framesPerSecond + 1e-9));
    if (index <= lastIndex) return nullptr;
    lastIndex = index;
    ++delivered;
    return RenderFrame(index);
}

std::vector<double> SyntheticFrameSource::TimestampsOf(const SyntheticOptions& options, double seconds) {
    std::vector<double> timestamps;
    // Frame 0 counts too, so 2 s at 15 fps gives 31 timestamps.
    const auto frames = static_cast<std::int64_t>(std::floor(seconds * options.framesPerSecond + 1e-9)) + 1;
    timestamps.reserve(static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames; ++i) {
        timestamps.push_back(options.startTimestamp + static_cast<double>(i) / options.framesPerSecond);
    }
    return timestamps;
}

}  // namespace Tessel::AR::Synth
