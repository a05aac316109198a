// The desk replay's walk from above laid out as shapes: inside the graphic, north up, a metre as long
// across as up whatever the graphic's proportions, the answers in their colours and a ring for now.
#include "framestream/deskreplay/ReplayWalk.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/ShapeGraphic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tessel::Vela::Validation {
namespace {

using Status = AR::VelaTrackerLocalizationStatus;

class ReplayWalkTest : public ::testing::Test {
protected:
    ~ReplayWalkTest() override { Engine::Reset(); }
};

TEST_F(ReplayWalkTest, TheLayoutKeepsTheWalksProportionsInsideTheGraphicWithNorthUp) {
    GroundTruthTrack truth;
    const auto at = [](float x, float z) { return AR::Pose{{x, 1.5f, z}, glm::quat(1, 0, 0, 0)}; };
    truth.Add(1.0, at(0, 0), {});
    truth.Add(2.0, at(2, 0), {});
    truth.Add(3.0, at(2, 1), {});
    const WalkPicture picture = WalkPicture::Of(
        truth, {{0, 1.0, Status::Found, 0.2}, {1, 2.0, Status::NotFound, {}}, {2, 3.0, Status::Found, 9}}, {});
    for (const float aspect : {0.5f, 1.0f, 2.5f}) {
        Engine::ShapeGraphic& shapes = *Engine::GameObject::Create("WalkPicture")->AddComponent<Engine::ShapeGraphic>();
        ReplayWalk::Layout(picture, WalkPoint{2, 1}, aspect, shapes);
        // The path's start ring, three answers and the ring where the camera is now.
        ASSERT_EQ(shapes.dots.size(), 5u) << aspect;
        for (const auto& dot : shapes.dots) {
            EXPECT_GE(dot.at.x, 0.0f);
            EXPECT_LE(dot.at.x, 1.0f);
            EXPECT_GE(dot.at.y, 0.0f);
            EXPECT_LE(dot.at.y, 1.0f);
        }
        const glm::vec2 a = shapes.dots[1].at, b = shapes.dots[2].at, c = shapes.dots[3].at;
        // 2 m east, then 1 m north: in the graphic's units x stretches by the aspect.
        EXPECT_NEAR((b.x - a.x) * aspect, 2.0f * (c.y - b.y), 1e-4f) << aspect;
        EXPECT_NEAR(b.y, a.y, 1e-5f);
        EXPECT_GT(c.y, b.y);  // north is up
        EXPECT_EQ(shapes.dots[1].fill.r, picture.answers[0].colour.r);
        EXPECT_NE(shapes.dots[1].fill.r, shapes.dots[2].fill.r);
        EXPECT_EQ(shapes.dots.back().at, c);  // now: at the last frame
    }
}

TEST_F(ReplayWalkTest, WithoutGroundTruthThereIsNoPicture) {
    ReplayWalk walk;
    walk.Load("", {});
    walk.Answer(1.0, Status::Found, "block");
    EXPECT_FALSE(walk.hasGroundTruth());
    EXPECT_FALSE(walk.picture().has_value());
}

}  // namespace
}  // namespace Tessel::Vela::Validation
