// The "ValidationToolAR" scene in the window on a private Xvfb display, on the live synthetic walk:
// the room document placed where the walk's ground truth puts the map (as a Found answer would), so
// the picture shows the boxes, labels and routes on the room's floor and walls; and the scan line
// while localization searches. Set VELA_SCREENSHOT_DIR to keep the pictures for a look.
#include "XvfbDisplay.h"

#include "ar/synth/SyntheticCameraPath.h"
#include "ar/synth/SyntheticRecording.h"
#include "desktop/DesktopBackend.h"
#include "desktop/sceneview/SceneView.h"
#include "base/AtomicFile.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Toggle.h"
#include "scenes/ToolboxScenes.h"
#include "service/account/GlobalConfig.h"
#include "shell/overlays/ScanLineImageEffect.h"
#include "validation/MapValidationTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using namespace Tessel::Engine;
using namespace Tessel::Engine::Desktop;
using Tessel::Vela::Validation::MapValidationTool;

class ValidationSceneWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELA_REQUIRE_DISPLAY();
        // A chosen service the tracker cannot reach: localization runs and never finds the map.
        Tessel::Vela::Toolbox::MapValidationToolConfig choice;
        Tessel::Vela::Service::CLSInfo cls;
        cls.AppID = "app-1";
        cls.ServerAddress = "https://127.0.0.1:1/localize/app-1";
        cls.Access.APIKey = "key-1";
        cls.Access.APISecret = "secret";
        choice.CLSInfo = Tessel::Optional<Tessel::Vela::Service::CLSInfo>::CreateSome(cls);
        Tessel::Vela::Toolbox::GlobalConfig::Select(choice);
        DesktopConfig config;
        config.realClock = false;
        backend = std::make_unique<DesktopBackend>(config);
        ASSERT_TRUE(backend->Open()) << backend->error();
        Tessel::Vela::Toolbox::Scenes::RegisterToolboxScenes(
            Tessel::Vela::Service::NetworkSettings::Defaults(),
            Tessel::Vela::Toolbox::Scenes::DesktopFrameSource::Synthetic);
        ASSERT_TRUE(SceneManager::LoadScene("ValidationToolAR"));
        FrameLoop::Run(3);
        tool = GameObject::FindObjectsOfType<MapValidationTool>().front();
    }
    void TearDown() override {
        if (backend) backend->Close();
        Tessel::Vela::Toolbox::GlobalConfig::Reset();
    }
    void Keep(const Texture2D& picture, const char* name) {
        if (const char* folder = std::getenv("VELA_SCREENSHOT_DIR")) {
            WriteFileAtomically(std::filesystem::path(folder) / name, picture.EncodeToPNG());
        }
    }
    void PlaceRoomDocument() {
        std::ifstream in(std::filesystem::path(VELA_SOURCE_DIR) / "data/world/documents/room-v05.json");
        const std::string document{std::istreambuf_iterator<char>(in), {}};
        tool->LoadAnnotations(&document);
        ASSERT_TRUE(tool->AnnotationReady().OnSome() && tool->AnnotationReady().Value());
        // The map where a Found answer puts it: the walk's map in its tracking world.
        const Tessel::AR::Pose truth =
            Tessel::AR::Synth::SyntheticRecording::MapFromTracking(Tessel::AR::Synth::SyntheticCameraPath{}).Inverse();
        GameObject* root = GameObject::Find("BlockRoot");
        ASSERT_NE(root, nullptr);
        root->transform()->SetPositionAndRotation(truth.position, truth.rotation);
    }

    EngineScope engine;
    std::unique_ptr<DesktopBackend> backend;
    MapValidationTool* tool = nullptr;
};

TEST_F(ValidationSceneWindowTest, ThePlacedRoomShowsItsBoxesLabelsAndRoutesOverTheWalk) {
    PlaceRoomDocument();
    // 9 nodes (boxes and balls) and 3 routes; 4 labels (the pillar and the navigation nodes have none).
    for (int frame = 0; frame < 40; ++frame) FrameLoop::Step();
    const auto shown = backend->Capture();
    ASSERT_TRUE(shown);
    Keep(*shown, "validation-placed.png");
    EXPECT_GE(backend->sceneView().markerCount(), 3u);  // some of them are in view at this point of the walk
    EXPECT_GE(backend->sceneView().labelCount(), 1u);
    // The annotations lie where the camera looks through the document: where one is seen (away from
    // the panels and toolbars over the view), the picture differs from the walk's picture without it.
    // The same picture of the walk without them: time stands still (no new camera frame) for a step
    // with the map hidden (a capture repeats the frame drawn last).
    FrameLoop::SetStepSeconds(1e-6);
    FrameLoop::Step();
    const auto shownStill = backend->Capture();
    GameObject* root = GameObject::Find("BlockRoot");
    root->SetActive(false);
    FrameLoop::Step();
    const auto bare = backend->Capture();
    root->SetActive(true);
    FrameLoop::SetStepSeconds(1.0 / 60.0);
    const Camera* eye = Camera::main();
    int inView = 0;
    for (const char* name :
         {"服务台 Reception", "Shelf A", "储物柜", "Pillar_(1, 2)", "出口 Exit", "Nav 1", "Nav 2", "Nav 3", "Nav 4"}) {
        const GameObject* node = GameObject::Find(name);
        ASSERT_NE(node, nullptr) << name;
        const glm::vec3 at = eye->WorldToScreenPoint(node->transform()->position());
        const bool clear = at.z > 0 && at.x >= 3 && at.x < shown->width() - 3 && at.y > shown->height() * 0.1f &&
                           at.y < shown->height() * 0.55f;  // between the toolbar's panels and the status panel
        if (!clear) continue;
        ++inView;
        int most = 0;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const Color32 a = shownStill->GetPixel32(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
                const Color32 b = bare->GetPixel32(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
                most = std::max(most, std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b));
            }
        }
        if (most <= 12) ADD_FAILURE() << name << " not seen at " << at.x << ", " << at.y << " (" << at.z << " m away)";
    }
    ASSERT_GE(inView, 1);
    // And without the map the picture is the walk's alone: somewhere it differs.
    EXPECT_NE(shownStill->GetPixels32(), bare->GetPixels32());
}

TEST_F(ValidationSceneWindowTest, TheScanLineRunsOverThePictureWhileLocalizationSearches) {
    EXPECT_FALSE(tool->ScanLineOn());  // localization paused
    GameObject::Find("ResolveToggle")->GetComponent<Toggle>()->SetIsOn(false);
    for (int frame = 0; frame < 20; ++frame) FrameLoop::Step();
    EXPECT_TRUE(tool->ScanLineOn());
    const auto scanning = backend->Capture();
    Keep(*scanning, "validation-scanning.png");
    EXPECT_EQ(backend->sceneView().effectPassCount(), 3u);
    // Its rings in the scan colours (the room's picture has no such blue-cyan light of its own).
    auto lit = [](Color32 c) { return c.b > 200 && c.g > 150 && c.r < c.b - 40; };
    int ringPixels = 0;
    for (const Color32 c : scanning->GetPixels32()) ringPixels += lit(c) ? 1 : 0;
    EXPECT_GT(ringPixels, 200);
}

}  // namespace
