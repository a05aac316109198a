// The walk seen from above: the path and the answers where the camera truly stood, their colours by
// status and error, the tags as strokes along their walls facing the room, and extents that hold it all.
#include "localize/WalkPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace Tessel::Vela::Validation {
namespace {

using AR::VelaTrackerLocalizationStatus;
using Status = AR::VelaTrackerLocalizationStatus;

AR::Pose At(float x, float y, float z) { return {{x, y, z}, glm::quat(1, 0, 0, 0)}; }

GroundTruthTrack Walk() {
    GroundTruthTrack truth;
    // Tracking drifts away from the map: the picture must use the true places (mapPose).
    truth.Add(100.0, At(-1.0f, 1.5f, 0.5f), At(7.0f, 0.0f, 7.0f));
    truth.Add(100.5, At(0.0f, 1.5f, 0.0f), At(8.0f, 0.0f, 7.0f));
    truth.Add(101.0, At(1.5f, 1.6f, -0.5f), At(9.0f, 0.0f, 7.0f));
    return truth;
}

TEST(WalkPictureTest, AnswersSitWhereTheCameraTrulyStoodColouredByStatusAndError) {
    const std::vector<WalkPicture::AnswerInput> answers{
        {0, 100.0, Status::Found, 0.4}, {1, 100.5, Status::Found, 2.0},
        {2, 101.0, Status::Found, 9.0}, {3, 101.0, Status::NotFound, std::nullopt},
        {4, 103.0, Status::Found, 0.1},  // no ground truth: left out
    };
    const WalkPicture picture = WalkPicture::Of(Walk(), answers, {});
    ASSERT_EQ(picture.path.size(), 3u);
    EXPECT_EQ(picture.path[0], (WalkPoint{-1.0f, 0.5f}));
    EXPECT_EQ(picture.path[2], (WalkPoint{1.5f, -0.5f}));
    ASSERT_EQ(picture.answers.size(), 4u);
    EXPECT_EQ(picture.answers[1].at, (WalkPoint{0.0f, 0.0f}));
    EXPECT_EQ(picture.answers[3].index, 3u);
    const auto hex = [&](std::size_t i) { return WalkPicture::Hex(picture.answers[i].colour); };
    // Good, fair and bad Found answers and a NotFound one each look different.
    std::set<std::string> colours{hex(0), hex(1), hex(2), hex(3)};
    EXPECT_EQ(colours.size(), 4u);
    EXPECT_EQ(hex(0), WalkPicture::Hex(WalkPicture::ColourOf(Status::Found, 0.9)));
    EXPECT_EQ(hex(2), WalkPicture::Hex(WalkPicture::ColourOf(Status::Found, 3.1)));
    // Tighter thresholds turn the same answer bad.
    EXPECT_EQ(WalkPicture::Hex(WalkPicture::ColourOf(Status::Found, 0.4, {.goodCm = 0.1, .fairCm = 0.2})), hex(2));
    EXPECT_NE(WalkPicture::Hex(WalkPicture::ColourOf(Status::UnknownError, {})), hex(3));
}

TEST(WalkPictureTest, TagsAreStrokesAlongTheirWallsFacingTheRoomAndTheExtentsHoldEverything) {
    const std::vector<AR::Synth::SyntheticTag> tags =
        AR::Synth::LayTagsOnWalls({.count = 8, .firstId = 3, .size = 0.4f}, 3.0f, 2.0f);
    const WalkPicture picture = WalkPicture::Of(Walk(), {}, tags);
    ASSERT_EQ(picture.tags.size(), tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const WalkTag& tag = picture.tags[i];
        EXPECT_EQ(tag.id, tags[i].id);
        const float length = std::hypot(tag.to.x - tag.from.x, tag.to.z - tag.from.z);
        EXPECT_NEAR(length, 0.4f, 1e-4f);
        // On a wall of the box, facing its middle.
        const bool onSide = std::abs(std::abs(tag.centre.x) - 3.0f) < 1e-3f;
        const bool onEnd = std::abs(std::abs(tag.centre.z) - 2.0f) < 1e-3f;
        EXPECT_TRUE(onSide || onEnd) << tag.centre.x << "," << tag.centre.z;
        EXPECT_LT(tag.facing.x * tag.centre.x + tag.facing.z * tag.centre.z, 0.0f);
        for (const WalkPoint& p : {tag.from, tag.to}) {
            EXPECT_LT(picture.min.x, p.x);
            EXPECT_LT(picture.min.z, p.z);
            EXPECT_GT(picture.max.x, p.x);
            EXPECT_GT(picture.max.z, p.z);
        }
    }
    EXPECT_LE(picture.min.x, -3.25f);
    EXPECT_GE(picture.max.z, 2.25f);
}

TEST(WalkPictureTest, ALongWalkIsThinnedToAnEvenChoiceThatKeepsItsEnds) {
    GroundTruthTrack truth;
    for (int i = 0; i < 2500; ++i) truth.Add(i * 0.01, At(static_cast<float>(i), 0, 0), At(0, 0, 0));
    const WalkPicture picture = WalkPicture::Of(truth, {}, {});
    EXPECT_LE(picture.path.size(), WalkPicture::MaxPathPoints);
    EXPECT_GE(picture.path.size(), WalkPicture::MaxPathPoints / 2);
    EXPECT_EQ(picture.path.front().x, 0.0f);
    EXPECT_EQ(picture.path.back().x, 2499.0f);
}

}  // namespace
}  // namespace Tessel::Vela::Validation
