// PoseError: how far a placed map lies from where it truly is. A synthetic recording carries ground
// truth per frame (the true camera pose in the map and the pose motion tracking reported, the GTRU
// chunks of docs/tfs-format.md); from them the true place of the map's origin in the device's
// tracking world at that frame is trackingPose · mapPose⁻¹. After an answer to that frame, the block
// root (whose held block sits at the map origin in synthetic worlds) should be there: the error is
// the distance in centimetres and the angle of the rotation between the two in degrees.
//
// Ownership: plain values; GroundTruthTrack owns what it read. Thread affinity: none.
#pragma once

#include "ar/frames/Pose.h"

#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Tessel::Vela::Validation {

struct PoseError {
    double positionCentimetres = 0;
    double rotationDegrees = 0;

    static PoseError Between(const AR::Pose& placed, const AR::Pose& truth);
};

class GroundTruthTrack {
public:
    // One frame's ground truth: the true camera pose in the map and the pose motion tracking reported.
    struct Frame {
        AR::Pose mapPose;
        AR::Pose trackingPose;
    };

    // The ground truth of a recording; nothing when it has none. Throws what AR::Tfs::TfsReader throws.
    static std::optional<GroundTruthTrack> Load(const std::filesystem::path& recording);

    // Where the map origin truly is in the tracking world at the frame of that timestamp (within
    // 1 µs); nothing for a frame without ground truth.
    std::optional<AR::Pose> MapOriginInTrackingAt(double frameTimestamp) const;
    // The frame of that timestamp (within 1 µs); nothing for a frame without ground truth.
    std::optional<Frame> FrameAt(double frameTimestamp) const;
    // Every frame with ground truth, by timestamp: the camera's true walk.
    const std::map<double, Frame>& Frames() const { return frames; }

    void Add(double frameTimestamp, const AR::Pose& mapPose, const AR::Pose& trackingPose);

private:
    std::map<double, Frame> frames;
};

// Median, 90th percentile and maximum of one error over the answers that have it (linear
// interpolation between ranks, as TimingSummary); empty when there are none.
struct ErrorSpread {
    std::size_t count = 0;
    std::optional<double> median;
    std::optional<double> percentile90;
    std::optional<double> maximum;

    static ErrorSpread Of(std::vector<double> values);
};

// The errors of one replay: every Found answer's placed block root against the ground truth of its
// frame. Without ground truth it records nothing.
class LocalizationAccuracy {
public:
    explicit LocalizationAccuracy(std::optional<GroundTruthTrack> truth) : truth(std::move(truth)) {}

    bool HasGroundTruth() const { return truth.has_value(); }
    const std::optional<GroundTruthTrack>& Truth() const { return truth; }
    // The error of the block root placed after a Found answer to the frame of that timestamp, recorded
    // for the spreads; nothing when the frame has no ground truth.
    std::optional<PoseError> Record(double frameTimestamp, const AR::Pose& placedRoot);
    ErrorSpread Position() const { return ErrorSpread::Of(positions); }
    ErrorSpread Rotation() const { return ErrorSpread::Of(rotations); }

private:
    std::optional<GroundTruthTrack> truth;
    std::vector<double> positions;  // centimetres
    std::vector<double> rotations;  // degrees
};

}  // namespace Tessel::Vela::Validation
