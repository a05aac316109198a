// TumTrajectory: camera trajectories as the TUM RGB-D benchmark's text format, which common
// trajectory-evaluation tools read: one pose a line, "timestamp tx ty tz qx qy qz qw" (seconds, the
// camera's position, and its rotation as a unit quaternion, scalar last), separated by single spaces.
// Numbers are written in their shortest form that reads back to the same value. localize writes the
// estimated and the true camera poses of the answers it could measure, both in the located block's
// frame and with the same timestamps, as DIR/estimate.tum and DIR/truth.tum.
//
// Pure apart from Write, which replaces the file atomically (Engine::FileError on failure).
// Thread affinity: none.
#pragma once

#include "ar/frames/Pose.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Tessel::Vela::Validation {

struct StampedPose {
    double timestamp = 0;  // seconds, the frame's
    AR::Pose pose;
};

class TumTrajectory {
public:
    static std::string Line(const StampedPose& pose);
    static std::string Text(const std::vector<StampedPose>& poses);
    static void Write(const std::filesystem::path& file, const std::vector<StampedPose>& poses);
};

}  // namespace Tessel::Vela::Validation
