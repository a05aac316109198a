#include "localizer/ReferenceLocalizer.h"

#include "localizer/JpegGrey.h"

#include <algorithm>
#include <chrono>

namespace Tessel::Vela::LocalCloud {

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string BlockName(const World& world, const MapReference& map) {
    if (const BlockStorageService* storage = world.FindBlockService(map.AppId)) {
        if (const Block* block = storage->FindBlock(map.Uuid)) return block->Name;
    }
    for (const BlockStorageService& storage : world.BlockServices) {
        if (const Block* block = storage.FindBlock(map.Uuid)) return block->Name;
    }
    return {};
}

// The request's intrinsics, the principal point at the picture's centre when it was left out (pixel
// centres at whole numbers, so the centre of a W-pixel row is at (W - 1) / 2).
PinholeCamera CameraOf(const FrameImage& frame) {
    PinholeCamera camera = frame.Camera;
    if (!frame.PrincipalPointGiven) {
        camera.Cx = (frame.Width - 1) / 2.0;
        camera.Cy = (frame.Height - 1) / 2.0;
    }
    return camera;
}

}  // namespace

LocalizeOutcome ReferenceLocalizer::Localize(const LocalizationService& service, const FrameImage& frame) {
    LocalizeOutcome outcome;
    auto started = Clock::now();
    std::optional<GreyImage> image = DecodeJpegGrey(frame.Jpeg, outcome.ImageError);
    outcome.DecodeMs = MillisecondsSince(started);
    if (!image) return outcome;
    if (image->Width != frame.Width || image->Height != frame.Height) {
        outcome.ImageError = "the JPEG is " + std::to_string(image->Width) + "x" + std::to_string(image->Height) +
                             ", not the declared " + std::to_string(frame.Width) + "x" + std::to_string(frame.Height);
        return outcome;
    }

    started = Clock::now();
    const std::vector<TagDetection> detections = detector.Detect(*image);
    outcome.DetectMs = MillisecondsSince(started);
    outcome.TagsSeen = static_cast<int>(detections.size());

    started = Clock::now();
    const PoseSolverSettings settings{.MinCorners = static_cast<int>(world.MinTagCorners)};
    const PinholeCamera camera = CameraOf(frame);
    for (const MapReference& map : service.Maps) {
        const auto tagMap = world.TagMaps.find(map.Uuid);
        if (tagMap == world.TagMaps.end()) continue;
        std::vector<CornerMatch> matches;
        for (const TagDetection& detection : detections) {
            const MapTag* tag = tagMap->second.Find(detection.Id);
            if (tag == nullptr) continue;
            const auto corners = tag->Corners();
            for (size_t c = 0; c < 4; ++c) matches.push_back({corners[c], detection.Corners[c]});
        }
        const std::optional<PoseSolution> solution = SolveCameraPose(matches, camera, settings);
        if (!solution) continue;
        outcome.Blocks.push_back({map.Uuid, BlockName(world, map), solution->BlockInCamera, solution->Inliers,
                                  solution->RmsPixels, solution->PositionSigma});
    }
    std::stable_sort(outcome.Blocks.begin(), outcome.Blocks.end(),
                     [](const LocatedBlock& a, const LocatedBlock& b) { return a.Corners > b.Corners; });
    outcome.SolveMs = MillisecondsSince(started);
    return outcome;
}

}  // namespace Tessel::Vela::LocalCloud
