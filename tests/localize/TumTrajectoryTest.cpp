// The TUM trajectory text: one pose a line, timestamp, position and the quaternion scalar last, in
// numbers that read back to the same values.
#include "localize/TumTrajectory.h"

#include <gtest/gtest.h>

#include <sstream>

namespace Tessel::Vela::Validation {
namespace {

TEST(TumTrajectoryTest, ALineIsTimestampPositionAndQuaternionScalarLastAndReadsBackExactly) {
    const glm::quat turn = glm::normalize(glm::quat(0.9238795f, 0.0f, 0.3826834f, 0.0f));  // w first
    const StampedPose pose{100.30000000000001, {{1.25f, -0.1f, 3.0e-7f}, turn}};
    const std::string line = TumTrajectory::Line(pose);
    ASSERT_EQ(line.back(), '\n');
    std::istringstream fields(line);
    double t = 0;
    float v[7] = {};
    fields >> t;
    for (float& value : v) fields >> value;
    ASSERT_TRUE(fields);
    std::string rest;
    EXPECT_FALSE(fields >> rest) << line;
    EXPECT_EQ(t, pose.timestamp);
    EXPECT_EQ(v[0], 1.25f);
    EXPECT_EQ(v[1], -0.1f);
    EXPECT_EQ(v[2], 3.0e-7f);
    EXPECT_EQ(v[3], turn.x);
    EXPECT_EQ(v[4], turn.y);
    EXPECT_EQ(v[5], turn.z);
    EXPECT_EQ(v[6], turn.w);
}

TEST(TumTrajectoryTest, TheFileNamesItsColumnsInACommentAndHoldsOneLineAPose) {
    const std::string text = TumTrajectory::Text({{1.0, {}}, {2.5, {}}});
    EXPECT_EQ(text, "# timestamp tx ty tz qx qy qz qw\n1 0 0 0 0 0 0 1\n2.5 0 0 0 0 0 0 1\n");
}

}  // namespace
}  // namespace Tessel::Vela::Validation
