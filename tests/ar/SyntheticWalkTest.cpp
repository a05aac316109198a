// What tfs synth asks for, turned into a recording's options (the world side is tested with the
// command, against a copy of the sample world).
#include "ar/synth/SyntheticWalk.h"

#include <gtest/gtest.h>

namespace Tessel::AR::Synth {
namespace {

TEST(SyntheticWalkTest, TheHeadingDriftsFortyDegreesPerMetreOfPositionDrift) {
    SyntheticWalkRequest request;
    EXPECT_FLOAT_EQ(PlanSyntheticWalk(request).options.drift.yawDegreesPerMetre, 0.4f);  // 1 cm/m
    request.drift = 0.05f;
    const SyntheticWalkPlan plan = PlanSyntheticWalk(request);
    EXPECT_FLOAT_EQ(plan.options.drift.positionPerMetre, 0.05f);
    EXPECT_FLOAT_EQ(plan.options.drift.yawDegreesPerMetre, 2.0f);
    request.drift = 0;
    EXPECT_EQ(PlanSyntheticWalk(request).options.drift.yawDegreesPerMetre, 0.0f);
}

TEST(SyntheticWalkTest, WithoutAWorldTheRoomHasItsOwnTagsAndNothingIsWrittenElsewhere) {
    SyntheticWalkRequest request;
    request.width = 320;
    request.height = 240;
    request.tags = 6;
    request.tagSize = 0.25f;
    request.light = 0.25f;
    request.turn = 0.3f;
    const SyntheticWalkPlan plan = PlanSyntheticWalk(request);
    EXPECT_EQ(plan.options.width, 320);
    EXPECT_EQ(plan.options.height, 240);
    EXPECT_FLOAT_EQ(plan.options.brightness, 0.25f);
    EXPECT_FLOAT_EQ(plan.options.path.turnAmplitude, 0.3f);
    ASSERT_EQ(plan.options.tags.size(), 6u);
    for (const SyntheticTag& tag : plan.options.tags) EXPECT_FLOAT_EQ(tag.size, 0.25f);
    EXPECT_FALSE(plan.target);
    EXPECT_FALSE(WriteSyntheticWorldFiles({}, plan));
}

TEST(SyntheticWalkTest, AWorldThatIsNotThereIsRefused) {
    SyntheticWalkRequest request;
    request.world = "/nonexistent/world";
    request.appId = "some-service";
    EXPECT_THROW(PlanSyntheticWalk(request), std::exception);
}

}  // namespace
}  // namespace Tessel::AR::Synth
