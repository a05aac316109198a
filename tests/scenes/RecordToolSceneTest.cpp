// The recording scenes as a user meets them: the menu opens the phone scene, a typed name prepares a
// session whose toolbar records into the folder of the day, and the menu button leads back.
#include "ar/session/ARSession.h"
#include "ar/sources/ManualFrameSource.h"
#include "base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framestream/record/RecordClock.h"
#include "scenes/RecordToolScenes.h"
#include "scenes/ToolboxScenes.h"
#include "shell/controllers/SceneLoader.h"
#include "shell/controllers/TFSRecordTool.h"
#include "shell/overlays/XRUICanvasRoot.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace Tessel::Engine;
using namespace Tessel::Vela::Toolbox;

// Null stands for a missing object as well as for one without a Button. The tests call Click on
// the result directly, so a renamed button ends the test program instead of failing one check.
Button* ButtonAt(const std::string& name) {
    GameObject* object = GameObject::Find(name);
    return object ? object->GetComponent<Button>() : nullptr;
}

// A tracked frame of a camera running at 30 per second: frame 15 is stamped 0.5 s. Callers pass
// rising numbers, so index and timestamp advance together.
std::shared_ptr<const Tessel::AR::InputFrameData> Frame(int i) {
    auto frame = std::make_shared<Tessel::AR::InputFrameData>();
    frame->index = i;
    frame->timestamp = i / 30.0;
    frame->hasSpatialInformation = true;
    frame->trackingStatus = Tessel::AR::MotionTrackingStatus::Tracking;
    // The size of 8 by 6 must match the image below, and the principal point (4, 3) is its centre.
    frame->cameraParameters = {{8, 6}, {10.0f, 10.0f}, {4.0f, 3.0f}, Tessel::AR::CameraDeviceType::Back, 0};
    // Three bytes per pixel make 8 * 6 * 3 = 144 bytes, all 60: a plain dark grey.
    frame->image = Tessel::AR::ImageBuffer::FromRgb(8, 6, std::vector<std::uint8_t>(8 * 6 * 3, 60));
    return frame;
}

// The toolbox's scenes, the phone scene with a frame source fed by the test after the (absent) camera
// device.
void RegisterScenesWithAFedFrameSource() {
    Scenes::RegisterToolboxScenes(Tessel::Vela::Service::NetworkSettings::Defaults());
    Scenes::RegisterRecordToolScenes({.extraFrameSources = [](GameObject* session) {
        GameObject::Create("ManualFrameSource", session)->AddComponent<Tessel::AR::ManualFrameSource>();
    }});
}

TEST(RecordToolScene, RecordsANamedStreamFromTheMenuAndLeadsBack) {
    Log::SetEchoToStandardError(getenv("ECHO") != nullptr);
    Tessel::Testing::TemporaryFolder folder;
    EngineScope engine;
    Application::SetPersistentDataPath(folder.path());
    RegisterScenesWithAFedFrameSource();
    SceneLoader::LoadVelaBoxMenu();
    FrameLoop::Step();
    ASSERT_TRUE(ButtonAt("FrameStreamRecordButton")->Click());
    FrameLoop::Step();
    ASSERT_EQ(SceneManager::ActiveSceneName(), "FrameStreamRecordTool");
    FrameLoop::Step();  // the scene's components start

    GameObject::Find("TfsFilename")->GetComponent<InputField>()->TypeText("walk 1");
    ASSERT_TRUE(ButtonAt("PrepareButton")->Click());
    auto* tool = GameObject::FindObjectOfType<TFSRecordTool>();
    ASSERT_NE(tool->session(), nullptr);
    auto* source = tool->session()->gameObject()->GetComponentInChildren<Tessel::AR::ManualFrameSource>();
    int frame = 0;
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            if (source && tool->session()) source->Push(Frame(frame++));
            FrameLoop::Step();
        }
    };
    step(3);
    ASSERT_TRUE(ButtonAt("StartRecord")->Click());
    step(30);
    EXPECT_EQ(GameObject::Find("Time")->GetComponent<Text>()->text(), "00:00");
    ASSERT_TRUE(ButtonAt("StopRecord")->Click());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tool->session() != nullptr && std::chrono::steady_clock::now() < deadline) {
        source = nullptr;
        step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto day =
        Tessel::Vela::Validation::RecordClock::DayFolder(folder.path(), Tessel::Vela::Validation::Data::LocalNow());
    EXPECT_TRUE(std::filesystem::exists(day / "walk1.tfs"));
    EXPECT_TRUE(std::filesystem::exists(day / "walk1.tfs.json"));
    step(2);
    EXPECT_TRUE(GameObject::Find("LoginPanel")->activeInHierarchy());

    ASSERT_TRUE(ButtonAt("MenuButton")->Click());
    FrameLoop::Step();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "VelaToolBoxMenu");
    Log::SetEchoToStandardError(true);
}

// A phone on its side or a landscape window: the toolbar's clock and buttons stay on the screen.
TEST(RecordToolScene, TheToolbarStaysOnALandscapeScreen) {
    Log::SetEchoToStandardError(getenv("ECHO") != nullptr);
    Tessel::Testing::TemporaryFolder folder;
    EngineScope engine;
    Application::SetPersistentDataPath(folder.path());
    RegisterScenesWithAFedFrameSource();
    SceneLoader::LoadFrameStreamRecordToolMenu();
    FrameLoop::Step();
    FrameLoop::Step();
    Screen::SetSize(960, 540);
    GameObject::Find("TfsFilename")->GetComponent<InputField>()->TypeText("walk");
    ASSERT_TRUE(ButtonAt("PrepareButton")->Click());
    FrameLoop::Step();
    FrameLoop::Step();
    const Rect screen{0, 0, 960, 540};
    for (const char* name : {"Time", "StartRecord", "StopRecord"}) {
        GameObject* object = GameObject::Find(name);
        ASSERT_NE(object, nullptr) << name;
        const Rect placed = object->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_GE(placed.xMin(), screen.xMin()) << name;
        EXPECT_LE(placed.xMax(), screen.xMax()) << name;
        EXPECT_GE(placed.yMin(), screen.yMin()) << name << " lies below the screen at " << placed.yMin();
        EXPECT_LE(placed.yMax(), screen.yMax()) << name;
    }
    Log::SetEchoToStandardError(true);
}

TEST(RecordToolScene, TheGlassesScenesFloatTheirPanelsAndTheToolbarFollowsTheSameCamera) {
    Log::SetEchoToStandardError(getenv("ECHO") != nullptr);
    Tessel::Testing::TemporaryFolder folder;
    EngineScope engine;
    XRUICanvasRoot::ResetStatics();
    Application::SetPersistentDataPath(folder.path());
    Scenes::RegisterRecordToolScenes();
    for (const std::string& scene : {TFSRecordTool::Scenes[1], TFSRecordTool::RokidScene}) {
        XRUICanvasRoot::ResetStatics();
        ASSERT_TRUE(SceneManager::LoadScene(scene));
        FrameLoop::Step();
        FrameLoop::Step();
        EXPECT_TRUE(XRUICanvasRoot::Use3DCanvas()) << scene;
        GameObject* root = GameObject::Find("XRCanvasRoot");
        ASSERT_NE(root, nullptr) << scene;
        GameObject* canvas = root->FindChild("Canvas", true);
        ASSERT_NE(canvas, nullptr) << scene;
        EXPECT_EQ(canvas->GetComponent<Canvas>()->renderMode, RenderMode::WorldSpace) << scene;

        GameObject::Find("TfsFilename")->GetComponent<InputField>()->TypeText("glasses");
        ASSERT_TRUE(ButtonAt("PrepareButton")->Click());
        FrameLoop::Step();
        auto* toolbarRoot = GameObject::Find("TFSRecordToolbar_XRCanvasRoot")->GetComponent<XRUICanvasRoot>();
        ASSERT_NE(toolbarRoot, nullptr) << scene;
        EXPECT_EQ(toolbarRoot->CenterCamera.Get(), Camera::main()->transform()) << scene;
        // Leaving tears the recording session and the toolbar's root down.
        GameObject::FindObjectOfType<TFSRecordTool>()->ClearRecord();
        FrameLoop::Step();
        EXPECT_EQ(GameObject::Find("TFSRecordToolbar_XRCanvasRoot"), nullptr) << scene;
    }
    // The phone scene stays flat.
    XRUICanvasRoot::ResetStatics();
    ASSERT_TRUE(SceneManager::LoadScene(TFSRecordTool::Scenes[0]));
    FrameLoop::Step();
    FrameLoop::Step();
    EXPECT_FALSE(XRUICanvasRoot::Use3DCanvas());
    XRUICanvasRoot::ResetStatics();
    Log::SetEchoToStandardError(true);
}

}  // namespace
