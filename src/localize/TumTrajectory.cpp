#include "localize/TumTrajectory.h"

#include "base/AtomicFile.h"

#include <fmt/format.h>

namespace Tessel::Vela::Validation {

std::string TumTrajectory::Line(const StampedPose& stamped) {
    const glm::vec3& p = stamped.pose.position;
    const glm::quat& q = stamped.pose.rotation;
    return fmt::format("{} {} {} {} {} {} {} {}\n", stamped.timestamp, p.x, p.y, p.z, q.x, q.y, q.z, q.w);
}

std::string TumTrajectory::Text(const std::vector<StampedPose>& poses) {
    std::string text = "# timestamp tx ty tz qx qy qz qw\n";
    for (const StampedPose& pose : poses) text += Line(pose);
    return text;
}

void TumTrajectory::Write(const std::filesystem::path& file, const std::vector<StampedPose>& poses) {
    Engine::WriteFileAtomically(file, Text(poses));
}

}  // namespace Tessel::Vela::Validation
