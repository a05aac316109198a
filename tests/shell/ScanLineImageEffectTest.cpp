// The scan-line rings and the properties the drawing passes read.
#include "shell/overlays/ScanLineImageEffect.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

namespace Tessel::PrismCore {
namespace {

// The step k is proportional to the frame time, so it is 0 here and both rings keep their place.
TEST(ScanLineImageEffect, RingsStandStillWithoutFrameTime) {
    float r1 = 0.6f, r2 = 0.0f;
    ScanLineImageEffect::AdvanceRings(r1, r2, 0.0, 0.6f);
    EXPECT_FLOAT_EQ(r1, 0.6f);
    EXPECT_FLOAT_EQ(r2, 0.0f);
}

// 2 * 1.0 * 0.6 gives 1.2, which is limited to 1 so that a ring lands on 1.6 and does not
// overshoot it. The first then restarts at 0 before the second is checked, so the second finds it
// below 0.6 and stays at 1.6.
TEST(ScanLineImageEffect, AFullStepRestartsTheFirstRingEveryFrameAndHoldsTheSecond) {
    float r1 = 0.6f, r2 = 0.0f;
    for (int frame = 0; frame < 3; ++frame) {
        ScanLineImageEffect::AdvanceRings(r1, r2, 1.0, 0.6f);  // k = 1: straight to 1.6
        EXPECT_FLOAT_EQ(r1, 0.0f);
        EXPECT_FLOAT_EQ(r2, 1.6f);  // restarts only while the first is at 0.6 or more
    }
}

TEST(ScanLineImageEffect, RingsChaseEachOtherAtNormalFrameTimes) {
    float r1 = 0.6f, r2 = 0.0f;
    // k = 2 * (1/60) * 0.6 = 0.02 per frame.
    ScanLineImageEffect::AdvanceRings(r1, r2, 1.0 / 60.0, 0.6f);
    // Each ring covers the fraction k of its distance to 1.6: the first goes from 0.6 to 0.62, the
    // second from 0 to 0.032.
    EXPECT_NEAR(r1, 0.6f + 1.0f * 0.02f, 1e-6);
    EXPECT_NEAR(r2, 1.6f * 0.02f, 1e-6);
    bool firstRestarted = false, secondRestarted = false;
    for (int frame = 0; frame < 600; ++frame) {
        const float before1 = r1, before2 = r2;
        ScanLineImageEffect::AdvanceRings(r1, r2, 1.0 / 60.0, 0.6f);
        // Rings otherwise grow towards 1.6, so a smaller value means a restart. Repeating the step
        // from the old value shows that the first ring had reached 1.4.
        if (r1 < before1) {
            firstRestarted = true;
            EXPECT_EQ(r1, 0.0f);
            EXPECT_GE(before1 + (1.6f - before1) * 0.02f, 1.4f);
        }
        if (r2 < before2) {
            secondRestarted = true;
            EXPECT_GE(r1, 0.6f);
        }
    }
    EXPECT_TRUE(firstRestarted);
    EXPECT_TRUE(secondRestarted);
}

// The changed radii prove that enabling sets them back. PrepareFrame gets a frame time of 0, so
// the rings do not move and the material receives exactly the reset value 0.6.
TEST(ScanLineImageEffect, EnablingResetsTheRingsAndAFrameFillsTheMaterials) {
    Engine::EngineScope engine;
    auto* effect = Engine::GameObject::Create("Camera")->AddComponent<ScanLineImageEffect>();
    effect->EdgeDetectMat = std::make_shared<Engine::Material>();
    effect->BlurMat = std::make_shared<Engine::Material>();
    effect->ScanLineMat = std::make_shared<Engine::Material>();
    effect->fadeR1 = 1.2f;
    effect->fadeR2 = 0.9f;
    effect->SetEnabled(false);
    effect->SetEnabled(true);
    EXPECT_FLOAT_EQ(effect->fadeR1, 0.6f);
    EXPECT_FLOAT_EQ(effect->fadeR2, 0.0f);
    effect->PrepareFrame(0.0, 540, 960);
    EXPECT_FLOAT_EQ(effect->EdgeDetectMat->GetFloat("_SampleDistance"), 1.8f);
    EXPECT_FLOAT_EQ(effect->BlurMat->GetFloat("_SampleDistance"), 0.3f);
    EXPECT_FLOAT_EQ(effect->ScanLineMat->GetFloat("_Screen_W"), 540.0f);
    EXPECT_FLOAT_EQ(effect->ScanLineMat->GetFloat("_FadeR_1"), 0.6f);
    EXPECT_FLOAT_EQ(effect->ScanLineMat->GetColor("_ScanColor2").g, 93.0f / 255.0f);
}

}  // namespace
}  // namespace Tessel::PrismCore
