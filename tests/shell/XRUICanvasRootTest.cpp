// The glasses canvas root: 2D/3D switching by the process-wide and the local setting, the panel's
// placement and scale, following with and without smoothing, and one subscription however often the
// root is re-enabled.
#include "shell/overlays/XRUICanvasRoot.h"

#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/XRCanvasRaycastTarget.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace Tessel::Vela::Toolbox {
namespace {

using namespace Engine;

// Fixture with a landscape screen and a camera whose pitch (20), heading (90) and roll (10) all
// differ, so a test can tell which angle the root took over. The 2D/3D switch is static, so it is
// reset before and after each test; otherwise a test that leaves it on would change the start of
// the next one.
class XRUICanvasRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        XRUICanvasRoot::ResetStatics();
        Screen::SetSize(1920, 1080);
        camera = GameObject::Create("CenterCamera");
        camera->transform()->SetPosition({1, 1.6f, -2});
        camera->transform()->SetEulerAngles({20, 90, 10});
    }
    void TearDown() override { XRUICanvasRoot::ResetStatics(); }

    // root / Canvas (Canvas + CanvasScaler), as a scene sets it up.
    XRUICanvasRoot* MakeRoot(bool local = false, bool local3D = false) {
        // Stays inactive until the fields and the listener are in place. The root then starts with
        // its final settings, and a mode change made during start-up is already recorded in
        // switches.
        GameObject* rootObject = GameObject::Create("Toolbar_XRCanvasRoot");
        rootObject->SetActive(false);
        GameObject* canvasObject = GameObject::Create("Canvas", rootObject);
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<Canvas>();
        canvasObject->AddComponent<CanvasScaler>();
        auto* root = rootObject->AddComponent<XRUICanvasRoot>();
        root->useLocalSetting = local;
        root->is3DCanvas = local3D;
        root->CenterCamera = camera->transform();
        root->OnSingleXRCanvasModeChange.Add([this](bool to3D) { switches.push_back(to3D); });
        rootObject->SetActive(true);
        FrameLoop::Step();  // start-up
        return root;
    }

    // As a member it exists before SetUp creates the camera and lives until after TearDown.
    EngineScope engine;
    GameObject* camera = nullptr;
    // Mode changes reported by roots from MakeRoot, in order. Tests compare the whole vector, so a
    // surplus event fails as well as a missing one.
    std::vector<bool> switches;
};

TEST_F(XRUICanvasRootTest, StartFindsTheCanvasAndStaysFlatWhileTheSwitchIsOff) {
    XRUICanvasRoot* root = MakeRoot();
    ASSERT_TRUE(root->CanvasObject);
    EXPECT_TRUE(root->canvas);
    EXPECT_TRUE(root->canvasScaler);
    EXPECT_TRUE(root->initFinish());
    EXPECT_FALSE(root->canvas3DMode());
    EXPECT_TRUE(switches.empty());  // already 2D: nothing applied
    EXPECT_EQ(root->canvas->renderMode, RenderMode::ScreenSpaceOverlay);
}

TEST_F(XRUICanvasRootTest, TheProcessWideSwitchPlacesThePanelAMetreAheadAndSettingItAgainDoesNothing) {
    XRUICanvasRoot* root = MakeRoot();
    int raised = 0;
    XRUICanvasRoot::OnCanvasModeChange().Add([&raised](bool) { ++raised; });
    XRUICanvasRoot::SetUse3DCanvas(true);
    XRUICanvasRoot::SetUse3DCanvas(true);
    // The second call passes the value already set and must not raise the event again.
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(switches, std::vector<bool>{true});
    EXPECT_EQ(root->canvas->renderMode, RenderMode::WorldSpace);
    const Transform* panel = root->CanvasObject->transform();
    EXPECT_EQ(panel->localPosition(), glm::vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(panel->localScale().x, 0.00025f);  // landscape
    // At the camera, turned to its heading only.
    EXPECT_NEAR(glm::distance(root->transform()->position(), camera->transform()->position()), 0.0f, 1e-5f);
    // A heading of 90 degrees turns forward from +z to +x. Had the camera's pitch of 20 been taken
    // over too, y would be about 0.34 away from zero.
    const glm::vec3 ahead = root->transform()->forward();
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.x, 1.0f, 1e-5f);
    // The panel lies one metre ahead in the heading's direction.
    EXPECT_NEAR(glm::distance(panel->position(), camera->transform()->position() + glm::vec3(1, 0, 0)), 0.0f, 1e-5f);

    // Going back to 2D has to undo the panel's scale and offset and the root's position, not just
    // the render mode.
    XRUICanvasRoot::SetUse3DCanvas(false);
    EXPECT_EQ(switches, (std::vector<bool>{true, false}));
    EXPECT_EQ(root->canvas->renderMode, RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(panel->localScale(), glm::vec3(1));
    EXPECT_EQ(panel->localPosition(), glm::vec3(0));
    EXPECT_EQ(root->transform()->position(), glm::vec3(0));
}

TEST_F(XRUICanvasRootTest, APortraitScreenScalesThePanelDoubleAndTheScaleStaysAfterATurn) {
    Screen::SetSize(1080, 1920);
    XRUICanvasRoot* root = MakeRoot(true, true);
    EXPECT_FLOAT_EQ(root->CanvasObject->transform()->localScale().x, 0.0005f);
    // The screen turns to landscape while the panel is in 3D. The portrait scale of 0.0005, twice
    // the 0.00025 used for landscape, must survive the next frame, so the scale may not be
    // recomputed while following.
    Screen::SetSize(1920, 1080);
    FrameLoop::Step();
    EXPECT_FLOAT_EQ(root->CanvasObject->transform()->localScale().x, 0.0005f);
}

TEST_F(XRUICanvasRootTest, ALocalSettingIgnoresTheSwitchButFollowsItsTarget) {
    XRUICanvasRoot* root = MakeRoot(true, true);
    // This one entry comes from start-up, where the local setting asks for 3D. Turning the
    // process-wide switch on and off must add nothing to it.
    EXPECT_EQ(switches, std::vector<bool>{true});
    XRUICanvasRoot::SetUse3DCanvas(true);
    XRUICanvasRoot::SetUse3DCanvas(false);
    EXPECT_EQ(switches, std::vector<bool>{true});
    EXPECT_TRUE(root->canvas3DMode());
    camera->transform()->SetPosition({5, 1, 5});
    // Without smoothing a single frame is enough to reach the target.
    FrameLoop::Step();
    EXPECT_NEAR(glm::distance(root->transform()->position(), glm::vec3(5, 1, 5)), 0.0f, 1e-5f);
    // Is3DCanvas applies at once whatever the setting.
    root->SetIs3DCanvas(false);
    EXPECT_FALSE(root->canvas3DMode());
}

TEST_F(XRUICanvasRootTest, InTwoDimensionsNothingFollows) {
    XRUICanvasRoot* root = MakeRoot();
    // The camera moves away, yet the root must stay at the origin because it is still in 2D.
    camera->transform()->SetPosition({5, 1, 5});
    FrameLoop::Step();
    EXPECT_EQ(root->transform()->position(), glm::vec3(0));
}

TEST_F(XRUICanvasRootTest, PitchAndRollFollowOnlyWhenAsked) {
    XRUICanvasRoot* root = MakeRoot(true, true);
    // The flags are turned on one after the other: rotateX alone brings the camera's pitch of 20
    // and leaves roll at 0, then rotateZ brings the roll of 10.
    root->rotateX = true;
    FrameLoop::Step();
    EXPECT_NEAR(root->transform()->eulerAngles().x, 20.0f, 1e-3f);
    EXPECT_NEAR(root->transform()->eulerAngles().z, 0.0f, 1e-3f);
    root->rotateZ = true;
    FrameLoop::Step();
    EXPECT_NEAR(root->transform()->eulerAngles().z, 10.0f, 1e-3f);
}

TEST_F(XRUICanvasRootTest, SmoothedFollowingApproachesWithoutOvershootAndTheSwitchesAreCrossed) {
    XRUICanvasRoot* root = MakeRoot(true, true);
    // smoothRotateFollow smooths the position (as the system has it).
    root->smoothRotateFollow = true;
    const glm::vec3 start = root->transform()->position();
    const glm::vec3 goal = start + glm::vec3(2, 0, 0);
    camera->transform()->SetPosition(goal);
    float last = 0;
    for (int frame = 0; frame < 120; ++frame) {
        FrameLoop::Step();
        const float x = root->transform()->position().x - start.x;
        // Each frame may not fall behind the one before, and the next check caps the way at the
        // full 2 units, so neither swinging back nor overshooting passes.
        EXPECT_GE(x, last - 1e-6f);
        EXPECT_LE(x, 2.0f + 1e-5f);
        if (frame == 0) {
            EXPECT_LT(x, 1.0f);  // not there at once
        }
        last = x;
    }
    EXPECT_NEAR(last, 2.0f, 1e-3f);

    // smoothMoveFollow smooths the rotation: a step of rotateSmooth x frame time of the way.
    root->smoothMoveFollow = true;
    const glm::quat before = root->transform()->rotation();
    camera->transform()->SetEulerAngles({0, 180, 0});
    FrameLoop::Step();
    // The inverse of the old rotation times the new one is the turn made in this frame, and its
    // angle is the size of that turn.
    const float turned = glm::degrees(glm::angle(glm::inverse(before) * root->transform()->rotation()));
    // The way is 90 degrees, from heading 90 to 180. With a rotateSmooth of 5 and a frame of 1/60
    // second, the step is 90 x 5 / 60 = 7.5 degrees.
    EXPECT_NEAR(turned, 90.0f * 5.0f / 60.0f, 0.5f);
}

TEST_F(XRUICanvasRootTest, ReEnablingKeepsExactlyOneSubscription) {
    XRUICanvasRoot* root = MakeRoot();
    // With the first activation in MakeRoot this makes four enables in all, and the switch must
    // still be reported once.
    for (int i = 0; i < 3; ++i) {
        root->gameObject()->SetActive(false);
        root->gameObject()->SetActive(true);
    }
    XRUICanvasRoot::SetUse3DCanvas(true);
    EXPECT_EQ(switches, std::vector<bool>{true});
    // Disabled, it hears nothing.
    root->gameObject()->SetActive(false);
    XRUICanvasRoot::SetUse3DCanvas(false);
    EXPECT_EQ(switches, std::vector<bool>{true});
    // Enabled again it catches up with the switch.
    root->gameObject()->SetActive(true);
    // The switch went off while the root was disabled, so the change can reach it only when it is
    // enabled again.
    EXPECT_EQ(switches, (std::vector<bool>{true, false}));
}

TEST_F(XRUICanvasRootTest, PreparWrapsATemplateInARootAndMarksItForTheGlassesPointer) {
    Prefab toolbar("TFSRecordToolbar", [](GameObject* parent) {
        GameObject* canvas = GameObject::Create("TFSRecordToolbar", parent);
        canvas->AddComponent<Canvas>();
        return canvas;
    });
    XRUICanvasRoot* root = nullptr;
    // No frame is stepped after this call, so the root, the parent link, CanvasObject and the
    // raycast target must all be in place when it returns.
    GameObject* canvas = XRUIPrepar::InstantiateCanvasWithXRRoot(toolbar, &root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->gameObject()->name(), "TFSRecordToolbar_XRCanvasRoot");
    EXPECT_EQ(canvas->transform()->parent(), root->transform());
    EXPECT_EQ(root->CanvasObject.Get(), canvas);
    EXPECT_NE(canvas->GetComponent<XRCanvasRaycastTarget>(), nullptr);
}

}  // namespace
}  // namespace Tessel::Vela::Toolbox
