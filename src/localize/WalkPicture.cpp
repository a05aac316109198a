#include "localize/WalkPicture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tessel::Vela::Validation {

namespace {

WalkPoint Above(const glm::vec3& point) { return {point.x, point.z}; }

// Room left around what is drawn: a tenth of the larger side, at least a quarter metre.
constexpr float MarginFraction = 0.1f;
constexpr float MinimumMargin = 0.25f;

}  // namespace

Engine::Color WalkPicture::ColourOf(AR::VelaTrackerLocalizationStatus status, std::optional<double> positionCm,
                                    const WalkThresholds& thresholds) {
    using Status = AR::VelaTrackerLocalizationStatus;
    switch (status) {
    case Status::Found:
        if (!positionCm || *positionCm <= thresholds.goodCm) return {0.18f, 0.62f, 0.27f, 1.0f};
        if (*positionCm <= thresholds.fairCm) return {0.94f, 0.66f, 0.09f, 1.0f};
        return {0.88f, 0.2f, 0.15f, 1.0f};
    case Status::NotFound: return {0.31f, 0.31f, 0.31f, 1.0f};
    case Status::WakingUp: return {0.55f, 0.65f, 0.85f, 1.0f};
    case Status::RequestTimeout:
    case Status::RequestIntervalTooLow:
    case Status::QpsLimitExceeded: return {0.69f, 0.35f, 0.91f, 1.0f};
    case Status::UnknownError: break;
    }
    return {0.0f, 0.0f, 0.0f, 1.0f};
}

std::string WalkPicture::Hex(const Engine::Color& colour) {
    const Engine::Color32 c = colour.ToColor32();
    return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
}

WalkPicture WalkPicture::Of(const GroundTruthTrack& truth, const std::vector<AnswerInput>& answers,
                            const std::vector<AR::Synth::SyntheticTag>& tags, const WalkThresholds& thresholds) {
    WalkPicture picture;
    const auto& frames = truth.Frames();
    // Every frame's place while that stays small, else an even choice of them with the last one.
    const std::size_t step = std::max<std::size_t>(1, (frames.size() + MaxPathPoints - 1) / MaxPathPoints);
    std::size_t at = 0;
    for (const auto& [timestamp, frame] : frames) {
        if (at++ % step == 0 || at == frames.size()) picture.path.push_back(Above(frame.mapPose.position));
    }
    for (const AnswerInput& input : answers) {
        const std::optional<GroundTruthTrack::Frame> frame = truth.FrameAt(input.frameTimestamp);
        if (!frame) continue;
        picture.answers.push_back({input.index, input.frameTimestamp, Above(frame->mapPose.position), input.status,
                                   input.positionCm, ColourOf(input.status, input.positionCm, thresholds)});
    }
    for (const AR::Synth::SyntheticTag& tag : tags) {
        const auto corners = AR::Synth::TagCornersInMap(tag);
        const glm::vec3 into = tag.poseInMap.rotation * glm::vec3(0, 0, 1);  // the tag's +z points into its wall
        glm::vec2 facing(-into.x, -into.z);
        if (glm::length(facing) > 1e-6f) facing = glm::normalize(facing) + glm::vec2(0.0f);  // no -0 in files
        picture.tags.push_back(
            {tag.id, Above(tag.poseInMap.position), Above(corners[0]), Above(corners[1]), {facing.x, facing.y}});
    }

    constexpr float inf = std::numeric_limits<float>::infinity();
    WalkPoint low{inf, inf}, high{-inf, -inf};
    const auto take = [&](const WalkPoint& p) {
        low = {std::min(low.x, p.x), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.z, p.z)};
    };
    for (const WalkPoint& p : picture.path) take(p);
    for (const WalkAnswer& a : picture.answers) take(a.at);
    for (const WalkTag& t : picture.tags) {
        take(t.from);
        take(t.to);
    }
    if (low.x > high.x) low = high = {0, 0};  // nothing to draw
    const float margin = std::max(MinimumMargin, MarginFraction * std::max(high.x - low.x, high.z - low.z));
    picture.min = {low.x - margin, low.z - margin};
    picture.max = {high.x + margin, high.z + margin};
    return picture;
}

}  // namespace Tessel::Vela::Validation
