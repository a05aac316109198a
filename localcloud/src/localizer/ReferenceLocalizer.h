// The reference localizer of vela-localcloud: it looks at the pixels. It decodes the request's JPEG,
// finds the tag36h11 tags in it, and for every block of the service's maps that has a tag map
// (world/tags/) solves the camera's pose in the block from all corners of that block's tags the frame
// shows, with the request's intrinsics (TagPoseSolver). A block with too few matched corners is not
// located. Without a principal point the picture's centre stands in for it. The answer's pose of a
// block is its pose in the frame's camera frame, so that the client's placement C · P puts the block
// where the pixels say it is in the device's tracking frame.
//
// Thread-safe: Localize may be called from any number of threads.
#pragma once

#include "localizer/TagDetector.h"
#include "localizer/TagPoseSolver.h"
#include "world/World.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Vela::LocalCloud {

struct FrameImage {
    std::string_view Jpeg;
    int Width = 0;  // as the request declares it
    int Height = 0;
    PinholeCamera Camera;  // Cx and Cy only when PrincipalPointGiven
    // False when the request left the principal point out (the camera did not give one): the localizer
    // then takes the picture's centre, the usual assumption for a camera that does not say.
    bool PrincipalPointGiven = true;
};

struct LocatedBlock {
    std::string BlockId;
    std::string Name;
    std::array<double, 16> Pose{};  // block to camera, column-major
    int Corners = 0;                // inlier corners the pose rests on
    double RmsPixels = 0;
    double PositionSigma = 0;  // metres
};

struct LocalizeOutcome {
    std::string ImageError;            // the picture is unusable (not a JPEG, another size than declared)
    std::vector<LocatedBlock> Blocks;  // best first (most corners)
    int TagsSeen = 0;
    double DecodeMs = 0, DetectMs = 0, SolveMs = 0;
};

class ReferenceLocalizer {
public:
    explicit ReferenceLocalizer(const World& world) : world(world) {}

    LocalizeOutcome Localize(const LocalizationService& service, const FrameImage& frame);

private:
    const World& world;
    TagDetector detector;
};

}  // namespace Tessel::Vela::LocalCloud
