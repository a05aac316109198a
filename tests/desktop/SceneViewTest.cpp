// The window's 3D pass on a private Xvfb display: renderers with their material's colour and tint,
// depth between objects, labels in the scene, the occlusion sphere and the scan-line passes, read
// back from the window's pixels.
#include "XvfbDisplay.h"

#include "UiFixtures.h"
#include "desktop/DesktopBackend.h"
#include "desktop/sceneview/SceneView.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/Material.h"
#include "engine/render/OcclusionVolume.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "shell/overlays/ScanLineImageEffect.h"  // the effect the validation scene uses
#include "shell/overlays/XRUICanvasRoot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Tessel::Engine;
using namespace Tessel::Engine::Desktop;

int Distance(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class SceneViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELA_REQUIRE_DISPLAY();
        DesktopConfig config;
        config.realClock = false;
        backend = std::make_unique<DesktopBackend>(config);
        ASSERT_TRUE(backend->Open()) << backend->error();
        GameObject* eye = GameObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        camera = eye->AddComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = {0, 0, 0, 1};
    }
    void TearDown() override {
        if (backend) backend->Close();
    }

    Renderer* Shape(const char* name, MeshKind mesh, glm::vec3 at, float size, Color base, bool wireframe = false) {
        GameObject* object = GameObject::Create(name);
        object->transform()->SetPosition(at);
        object->transform()->SetLocalScale(glm::vec3(size));
        auto* renderer = object->AddComponent<Renderer>();
        renderer->mesh = mesh;
        renderer->wireframe = wireframe;
        renderer->sharedMaterial = std::make_shared<Material>();
        renderer->sharedMaterial->SetColor("_BaseColor", base);
        return renderer;
    }
    std::shared_ptr<Texture2D> Frame() {
        FrameLoop::Step();
        auto picture = backend->Capture();
        EXPECT_TRUE(picture);
        return picture;
    }
    // The window's centre pixel (the picture's rows are bottom first).
    static Color32 Centre(const Texture2D& picture) {
        return picture.GetPixel32(picture.width() / 2, picture.height() / 2);
    }
    static int Count(const Texture2D& picture, const std::function<bool(Color32)>& wanted) {
        int count = 0;
        for (const Color32 c : picture.GetPixels32()) count += wanted(c) ? 1 : 0;
        return count;
    }

    EngineScope engine;
    std::unique_ptr<DesktopBackend> backend;
    Camera* camera = nullptr;
};

TEST_F(SceneViewTest, ABallShowsItsBaseColourTimesTheTintAndTheNearerObjectHidesTheFarther) {
    Renderer* ball = Shape("Ball", MeshKind::Sphere, {0, 0, 3}, 1.0f, Color::White());
    ball->sharedMaterial->SetColor(Color{1, 0.5254902f, 0, 1});  // the validation tool's Found tint
    Color32 seen = Centre(*Frame());
    EXPECT_GT(seen.r, 150);
    EXPECT_LT(seen.b, 20);
    EXPECT_GT(seen.r, seen.g + 40);  // orange, shaded
    ball->sharedMaterial->SetColor(Color::White());
    seen = Centre(*Frame());
    EXPECT_GT(seen.b, 150);  // white again, shaded

    // A blue ball in front covers it, whichever was made first.
    Shape("Front", MeshKind::Sphere, {0, 0, 2}, 0.5f, Color::Blue());
    seen = Centre(*Frame());
    EXPECT_LT(seen.r, 30);
    EXPECT_GT(seen.b, 100);
    EXPECT_EQ(backend->sceneView().markerCount(), 2u);
}

TEST_F(SceneViewTest, ABoxWithFacesLooksFilledAndAWireframeOnlyAtItsEdges) {
    Shape("Box", MeshKind::Cube, {0, 0, 4}, 1.5f, Color::Red());
    const auto filled = Frame();
    EXPECT_GT(Centre(*filled).r, 30);  // translucent red faces over black
    GameObject::Find("Box")->GetComponent<Renderer>()->wireframe = true;
    const auto wire = Frame();
    EXPECT_EQ(Distance(Centre(*wire), {0, 0, 0, 255}), 0);
    // The edges are there.
    EXPECT_GT(Count(*wire, [](Color32 c) { return c.r > 200 && c.g < 60; }), 200);
}

TEST_F(SceneViewTest, ADirectedRouteCarriesChevronsAnUndirectedOneDoesNot) {
    auto lit = [](Color32 c) { return c.r > 30 || c.g > 30 || c.b > 30; };
    Renderer* route = Shape("Route", MeshKind::Line, {-1, -0.5f, 3}, 1.0f, Color::Green());
    route->transform()->SetLocalScale({1, 1, 2});
    route->transform()->LookAt({1, -0.5f, 3});
    const int plain = Count(*Frame(), lit);
    EXPECT_GT(plain, 300);
    route->mesh = MeshKind::Arrow;
    EXPECT_GT(Count(*Frame(), lit), plain + 300);
}

TEST_F(SceneViewTest, ALabelIsDrawnInTheSceneOverADarkPlate) {
    GameObject* label = GameObject::Create("Label");
    label->transform()->SetPosition({0, 0, 2});
    auto* text = label->AddComponent<TextMesh>();
    text->text = "服务台 Desk";
    text->characterSize = 0.2f;
    FrameLoop::Step();  // the characters are baked before the frame is drawn
    camera->backgroundColor = {0.5f, 0.5f, 0.5f, 1};
    const auto shown = Frame();
    EXPECT_EQ(backend->sceneView().labelCount(), 1u);
    const int white = Count(*shown, [](Color32 c) { return c.r > 220 && c.g > 220 && c.b > 220; });
    const int dark = Count(*shown, [](Color32 c) { return c.r < 90 && c.g < 90; });
    EXPECT_GT(white, 300);  // the glyphs
    EXPECT_GT(dark, 3000);  // the plate behind them
    // Behind the camera nothing shows.
    label->transform()->SetPosition({0, 0, -2});
    EXPECT_EQ(Count(*Frame(), [](Color32 c) { return c.r > 220; }), 0);
}

TEST_F(SceneViewTest, AnOcclusionVolumeHidesWhatLiesOutsideItsSphereWhateverItsName) {
    Shape("Ball", MeshKind::Sphere, {0, 0, 4}, 1.0f, Color::White());
    GameObject* mask = GameObject::Create("Mask", camera->gameObject());
    mask->AddComponent<OcclusionVolume>();
    mask->transform()->SetLocalScale(glm::vec3(2.0f * 2.0f));  // radius 2: the ball at 3.5-4.5 m is outside
    EXPECT_LT(Centre(*Frame()).r, 10);
    mask->transform()->SetLocalScale(glm::vec3(2.0f * 10.0f));
    EXPECT_GT(Centre(*Frame()).r, 100);
    mask->SetActive(false);
    EXPECT_GT(Centre(*Frame()).r, 100);
}

TEST_F(SceneViewTest, TheScanLineLightsTheEdgesOfThePictureInItsColours) {
    // A picture with hard edges: vertical stripes of grey.
    auto picture = std::make_shared<Texture2D>(64, 64, TextureFormat::RGB24);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture->SetPixel(x, y, (x / 8) % 2 ? Color32{150, 150, 150, 255} : Color32{60, 60, 60, 255});
    picture->Apply();
    camera->gameObject()->AddComponent<CameraBackground>()->texture = picture;
    auto* effect = camera->gameObject()->AddComponent<Tessel::PrismCore::ScanLineImageEffect>();
    effect->EdgeDetectMat = std::make_shared<Material>("Tessel/ScanLine/EdgeDetect");
    effect->BlurMat = std::make_shared<Material>("Tessel/ScanLine/Blur");
    effect->ScanLineMat = std::make_shared<Material>("Tessel/ScanLine/Rings");
    effect->SetEnabled(false);
    // Cyan-ish and blue scan colours: the plain picture is grey (r = g = b).
    auto tinted = [](Color32 c) { return c.b > c.r + 40; };
    const auto plain = Frame();
    EXPECT_EQ(backend->sceneView().effectPassCount(), 0u);
    EXPECT_EQ(Count(*plain, tinted), 0);
    effect->SetEnabled(true);
    const auto scanned = Frame();
    EXPECT_EQ(backend->sceneView().effectPassCount(), 3u);
    EXPECT_GT(Count(*scanned, tinted), 2000);
    // The rings have moved on (the effect advanced them for the frame drawn).
    EXPECT_GT(effect->fadeR1, 0.6f);
    // A material of a shader the window lacks: the picture is shown plain.
    effect->BlurMat->SetShader("Custom/Unknown");
    EXPECT_EQ(Count(*Frame(), tinted), 0);
    EXPECT_EQ(backend->sceneView().effectPassCount(), 0u);
}

TEST_F(SceneViewTest, AGlassesCanvasInThreeDimensionsIsAPanelInTheSceneAMetreAhead) {
    using Tessel::Vela::Toolbox::XRUICanvasRoot;
    XRUICanvasRoot::ResetStatics();
    GameObject* rootObject = GameObject::Create("Toolbar_XRCanvasRoot");
    GameObject* canvas = Tessel::Testing::MakeCanvas("Toolbar");
    canvas->transform()->SetParent(rootObject->transform(), false);
    canvas->GetComponent<Canvas>()->worldCamera = camera;
    canvas->GetComponent<RectTransform>()->sizeDelta = {1080, 1920};
    GameObject* panel = Tessel::Testing::MakeBox(canvas, "Panel", {0, 0}, {800, 400});
    panel->GetComponent<Image>()->color = {1, 0, 1, 1};
    auto* root = rootObject->AddComponent<XRUICanvasRoot>();
    root->CenterCamera = camera->transform();
    FrameLoop::Step();
    // Flat: the panel covers the middle of the screen, a big magenta rectangle.
    auto magenta = [](Color32 c) { return c.r > 200 && c.b > 200 && c.g < 60; };
    const int flat = Count(*Frame(), magenta);
    EXPECT_GT(flat, 50000);
    XRUICanvasRoot::SetUse3DCanvas(true);
    // In space: 800 x 0.0005 = 0.4 m wide at 1 m on a portrait screen, straight ahead.
    const auto spatial = Frame();
    const int inSpace = Count(*spatial, magenta);
    EXPECT_GT(inSpace, 5000);
    EXPECT_LT(inSpace, flat);
    EXPECT_TRUE(magenta(Centre(*spatial)));
    // The camera turns away: the panel follows it and stays ahead.
    camera->transform()->SetEulerAngles({0, 90, 0});
    FrameLoop::Step();
    EXPECT_TRUE(magenta(Centre(*Frame())));
    XRUICanvasRoot::ResetStatics();
}

}  // namespace
