#include "localize/PoseError.h"

#include "ar/tfs/TfsReader.h"
#include "localize/ResultsSummary.h"

#include <algorithm>
#include <cmath>

namespace Tessel::Vela::Validation {

PoseError PoseError::Between(const AR::Pose& placed, const AR::Pose& truth) {
    PoseError error;
    error.positionCentimetres = static_cast<double>(glm::length(placed.position - truth.position)) * 100.0;
    // The angle of the rotation that takes one to the other: 2 acos |w| of the relative quaternion.
    const glm::dquat relative = glm::dquat(glm::inverse(truth.rotation) * placed.rotation);
    // The cap stops rounding from pushing the ratio above 1, where acos gives NaN. The absolute
    // value treats q and -q as the same rotation, so identical poses give 0 degrees, not 360.
    const double w = std::min(1.0, std::fabs(relative.w) / glm::length(relative));
    error.rotationDegrees = glm::degrees(2.0 * std::acos(w));
    return error;
}

std::optional<GroundTruthTrack> GroundTruthTrack::Load(const std::filesystem::path& recording) {
    const AR::Tfs::TfsReader reader(recording);
    if (!reader.hasGroundTruth()) return std::nullopt;
    GroundTruthTrack track;
    for (std::size_t i = 0; i < reader.frameCount(); ++i) {
        const std::optional<AR::Tfs::GroundTruthRecord> truth = reader.ReadGroundTruth(i);
        if (truth) track.Add(reader.ReadFrame(i).timestamp, truth->mapPose, truth->trackingPose);
    }
    return track;
}

void GroundTruthTrack::Add(double frameTimestamp, const AR::Pose& mapPose, const AR::Pose& trackingPose) {
    frames[frameTimestamp] = {mapPose, trackingPose};
}

std::optional<GroundTruthTrack::Frame> GroundTruthTrack::FrameAt(double frameTimestamp) const {
    auto next = frames.lower_bound(frameTimestamp - 1e-6);
    if (next != frames.end() && std::fabs(next->first - frameTimestamp) <= 1e-6) return next->second;
    return std::nullopt;
}

std::optional<AR::Pose> GroundTruthTrack::MapOriginInTrackingAt(double frameTimestamp) const {
    const std::optional<Frame> frame = FrameAt(frameTimestamp);
    if (!frame) return std::nullopt;
    return frame->trackingPose * frame->mapPose.Inverse();
}

ErrorSpread ErrorSpread::Of(std::vector<double> values) {
    ErrorSpread spread;
    // Read before the vector is moved away below.
    spread.count = values.size();
    const TimingSummary summary = TimingSummary::Of(std::move(values));
    if (summary.median.OnSome()) spread.median = summary.median.Value();
    if (summary.percentile90.OnSome()) spread.percentile90 = summary.percentile90.Value();
    if (summary.maximum.OnSome()) spread.maximum = summary.maximum.Value();
    return spread;
}

std::optional<PoseError> LocalizationAccuracy::Record(double frameTimestamp, const AR::Pose& placedRoot) {
    if (!truth) return std::nullopt;
    const std::optional<AR::Pose> origin = truth->MapOriginInTrackingAt(frameTimestamp);
    if (!origin) return std::nullopt;
    const PoseError error = PoseError::Between(placedRoot, *origin);
    positions.push_back(error.positionCentimetres);
    rotations.push_back(error.rotationDegrees);
    return error;
}

}  // namespace Tessel::Vela::Validation
