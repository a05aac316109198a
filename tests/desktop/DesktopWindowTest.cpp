// The backend with a real window on a private Xvfb display: SDL events pushed into SDL's queue are
// picked up by the frame loop's input phase, and the window's pixels are read back.
#include "UiFixtures.h"
#include "XvfbDisplay.h"
#include "support/PictureFile.h"

#include "desktop/DesktopBackend.h"
#include "desktop/sceneview/SceneView.h"
#include "desktop/ui/FontAtlas.h"
#include "desktop/ui/UiInput.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "mapscene/AnnotationNode.h"
#include "mapscene/TileMeshHolder.h"
#include "scenes/ToolboxScenes.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Tessel::Engine;
using namespace Tessel::Engine::Desktop;
using Tessel::Testing::MakeBox;
using Tessel::Testing::MakeCanvas;
using Tessel::Testing::WindowPointIn;
using Tessel::Testing::WindowSize;

// Records the keys and buttons the frame's Update sees.
class InputProbe : public Component {
public:
    // Both flags only ever go from false to true, so a test may run further frames and still learn
    // that a press was seen at some point.
    bool spaceDown = false;
    bool mouseDown = false;
    glm::vec2 mouse{-1.0f};

protected:
    void Update() override {
        spaceDown = spaceDown || Input::GetKeyDown(KeyCode::Space);
        mouseDown = mouseDown || Input::GetMouseButtonDown(0);
        // Unlike the flags, the position is overwritten in each Update and so belongs to the
        // latest frame; the initial -1 shows that no Update has run yet.
        mouse = Input::mousePosition();
    }
};

// Sum of the red, green and blue differences, from 0 to 765, with alpha left out. {0, 128, 0}
// against {2, 125, 1} gives 2 + 3 + 1 = 6, which just passes the tests' usual limit of 6 for "the
// same colour".
int Distance(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Gives each test its own engine scope and its own open window. Input helpers only queue SDL
// events; nothing reacts until the test calls FrameLoop::Step, so the pattern is to push, step,
// then check.
class DesktopWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELA_REQUIRE_DISPLAY();
        DesktopConfig config;
        config.realClock = false;  // the simulated clock keeps the steps deterministic
        backend = std::make_unique<DesktopBackend>(config);
        ASSERT_TRUE(backend->Open()) << backend->error();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp ended early, so there may be no backend to
        // close.
        if (backend) backend->Close();
    }

    // A camera that clears the window to a known colour, and a canvas.
    GameObject* Scene() {
        GameObject* cameraObject = GameObject::Create("Main Camera");
        cameraObject->SetTag("MainCamera");
        camera = cameraObject->AddComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        // Half green comes back as about 128 of 255, which is the {0, 128, 0} that later tests
        // expect wherever nothing covers the background.
        camera->backgroundColor = {0, 0.5f, 0, 1};
        return MakeCanvas();
    }

    // Queues one left-button event at a window point, measured from the upper-left corner with y
    // down. The ASSERT leaves only this helper when it fails, not the test that called it.
    void PushButton(Uint32 type, glm::vec2 at) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = backend->windowId();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = static_cast<Sint32>(at.x);
        event.button.y = static_cast<Sint32>(at.y);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Press and release go into the queue together, so a single Step delivers the whole click.
    void PushClick(glm::vec2 at) {
        PushButton(SDL_MOUSEBUTTONDOWN, at);
        PushButton(SDL_MOUSEBUTTONUP, at);
    }
    void PushText(const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = backend->windowId();
        // SDL's text event holds a small fixed array, so a longer string would be cut, possibly
        // inside a UTF-8 character. Keep each pushed piece short and send more text as further
        // events.
        std::snprintf(event.text.text, sizeof(event.text.text), "%s", utf8);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Sends a press unless told otherwise. The key then counts as held until a separate SDL_KEYUP
    // is pushed for it.
    void PushKey(SDL_Keycode key, Uint32 type = SDL_KEYDOWN) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = backend->windowId();
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // The pixel of a picture at a window point (upper-left origin).
    static Color32 PixelAt(const Texture2D& picture, glm::vec2 window) {
        // Pictures count rows from the bottom and window points from the top, so y is flipped: in
        // a picture 960 high, window row 10 is picture row 960 - 1 - 10 = 949. The point must lie
        // inside the picture.
        return picture.GetPixel32(static_cast<int>(window.x), picture.height() - 1 - static_cast<int>(window.y));
    }

    // Declared before the backend on purpose: members are destroyed in reverse order, so the
    // backend goes away while the engine scope still exists.
    EngineScope engine;
    std::unique_ptr<DesktopBackend> backend;
    Camera* camera = nullptr;
};

TEST_F(DesktopWindowTest, OpensAPortraitPhoneSizedWindowAndReportsItAsTheScreen) {
    EXPECT_EQ(backend->drawableSize(), glm::ivec2(540, 960));
    FrameLoop::Step();
    EXPECT_EQ(Screen::width(), 540);
    EXPECT_EQ(Screen::height(), 960);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    EXPECT_EQ(DesktopBackend::current(), backend.get());
    // The fixture's window is still open here, so the second Open has to report failure and leave
    // a reason in error().
    DesktopBackend second;
    EXPECT_FALSE(second.Open());  // one window backend per process
    EXPECT_FALSE(second.error().empty());
}

TEST_F(DesktopWindowTest, AClickAtAButtonsRectanglePressesIt) {
    GameObject* canvas = Scene();
    int clicks = 0;
    auto* button = MakeBox(canvas, "Ok", {0, -300}, {400, 150})->AddComponent<Button>();
    button->onClick.Add([&clicks] { ++clicks; });
    auto* probe = GameObject::Create("Probe")->AddComponent<InputProbe>();
    // The first frame runs with no input, so the clicks counted below can come only from the
    // events pushed after it.
    FrameLoop::Step();

    const glm::vec2 at = WindowPointIn(button->gameObject());
    PushClick(at);
    FrameLoop::Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(probe->mouseDown);
    EXPECT_EQ(probe->mouse, glm::vec2(at.x, WindowSize.y - at.y));  // engine pointer: y up
    EXPECT_TRUE(EventSystem::current()->IsPointerOverGameObject());

    // The pointer moves along with this click, so the check below also shows that the hover state
    // is cleared once the pointer is off the button.
    PushClick({20, 20});  // beside the button
    FrameLoop::Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());
}

TEST_F(DesktopWindowTest, TypedCharactersReachTheClickedInputFieldWithinItsLimit) {
    GameObject* canvas = Scene();
    auto* field = MakeBox(canvas, "Name", {0, 0}, {600, 100})->AddComponent<InputField>();
    // The limit counts characters, not bytes. Each Chinese character takes three bytes in UTF-8
    // but one place of the three, so "地" and then "图ab" fill the field as "地图a" and the b is
    // dropped.
    field->SetCharacterLimit(3);
    FrameLoop::Step();
    // All four inputs are handled in one Step, in queue order. The x comes before the click that
    // gives the field its focus, so it is lost, while the text queued after the click is kept.
    PushText("x");  // nothing has focus yet
    PushClick(WindowPointIn(field->gameObject()));
    PushText("地");
    PushText("图ab");
    FrameLoop::Step();
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(field->text(), "地图a");
    // The field draws its own text (it has no label), so the font learnt the typed characters.
    EXPECT_TRUE(backend->fonts().Has(U'图'));
    EXPECT_FALSE(backend->fonts().stale());
    // Takes away the "a", the last character that was accepted; the b cut off by the limit was
    // never stored and does not come back.
    PushKey(SDLK_BACKSPACE);
    FrameLoop::Step();
    EXPECT_EQ(field->text(), "地图");
}

TEST_F(DesktopWindowTest, KeysReachTheEngineInput) {
    Scene();
    auto* probe = GameObject::Create("Probe")->AddComponent<InputProbe>();
    FrameLoop::Step();
    PushKey(SDLK_SPACE);
    FrameLoop::Step();
    EXPECT_TRUE(probe->spaceDown);
    // The probe latched the press, whereas GetKey reports the key as held now. It stays true here
    // because no release has been queued, and turns false after the SDL_KEYUP below.
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    PushKey(SDLK_SPACE, SDL_KEYUP);
    FrameLoop::Step();
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
}

TEST_F(DesktopWindowTest, TheScreenshotShowsTheButtonOverTheCameraBackground) {
    GameObject* canvas = Scene();
    GameObject* box = MakeBox(canvas, "Red", {-200, 400}, {300, 200});
    box->GetComponent<Image>()->color = Color::Red();
    // The process id keeps test processes that run at the same time from writing to the same file.
    const auto file = std::filesystem::temp_directory_path() / ("vela-desktop-" + std::to_string(getpid()) + ".png");
    // The 2 is a number of frames: the request is still pending after the first Step and has been
    // carried out by the end of the second.
    backend->RequestScreenshot(file, 2);
    FrameLoop::Step();
    EXPECT_TRUE(backend->screenshotPending());
    FrameLoop::Step();
    ASSERT_FALSE(backend->screenshotPending());
    ASSERT_FALSE(backend->screenshotFailure()) << *backend->screenshotFailure();

    Texture2D picture(1, 1);
    std::string error;
    const bool read = Tessel::Testing::ReadPictureFile(file, picture, error);
    // The file is removed before the result of reading it is asserted, because a failing ASSERT
    // would leave the test and the file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(picture.width(), 540);
    EXPECT_EQ(picture.height(), 960);
    EXPECT_LE(Distance(PixelAt(picture, WindowPointIn(box)), {255, 0, 0, 255}), 6);
    EXPECT_LE(Distance(PixelAt(picture, {10, 10}), {0, 128, 0, 255}), 6);
    // Offsets are fractions of the rectangle, so x = 1.1 lies a tenth of the box's width beyond
    // its right edge. Seeing the background there shows that the red does not spill over.
    EXPECT_LE(Distance(PixelAt(picture, WindowPointIn(box, {1.1f, 0.5f})), {0, 128, 0, 255}), 6);
}

TEST_F(DesktopWindowTest, ChineseCaptionsAreDrawnWithTheirOwnGlyphs) {
    // Checked first because the comparison below means nothing without a font that holds these
    // characters.
    ASSERT_TRUE(std::filesystem::exists(DesktopConfig{}.fontFile)) << "fonts-wqy-microhei is not installed";
    GameObject* canvas = Scene();
    // A black background makes each bright pixel part of a glyph; the usual green would also add
    // to the colour differences counted below.
    camera->backgroundColor = {0, 0, 0, 1};
    // Builds a 200 by 200 label with one large centred character. Both labels share size, font
    // size and alignment, so the same fraction of each rectangle falls on the same part of the
    // glyph.
    auto label = [&](const char* name, const char* text, float y) {
        GameObject* object = GameObject::Create(name, canvas);
        auto* rect = object->AddComponent<RectTransform>();
        rect->anchoredPosition = {0, y};
        rect->sizeDelta = {200, 200};
        auto* caption = object->AddComponent<Text>(text);
        caption->fontSize = 160;
        caption->alignment = TextAnchor::MiddleCenter;
        return object;
    };
    GameObject* first = label("First", "地", 300);
    GameObject* second = label("Second", "验", -300);
    FrameLoop::Step();
    EXPECT_TRUE(backend->fonts().usingFontFile());
    const auto picture = backend->Capture();
    ASSERT_TRUE(picture);
    // Both glyphs are drawn (bright pixels), and they differ (a missing glyph would draw the same '?').
    int lit = 0;
    int different = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Walks a grid of 100 by 100 sample points as fractions from 0 to 0.99, the same point
            // in both labels at each step.
            const glm::vec2 offset{x / 100.0f, y / 100.0f};
            const Color32 a = PixelAt(*picture, WindowPointIn(first, offset));
            const Color32 b = PixelAt(*picture, WindowPointIn(second, offset));
            // Only the first glyph is tested for brightness. The second is covered by the
            // difference count: were it blank or identical to the first, the two counts could not
            // be told apart from a glyph drawn twice or not at all. Each limit of 300 is 3 percent
            // of the 10,000 samples.
            lit += a.r > 128 ? 1 : 0;
            different += Distance(a, b) > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 300);
    EXPECT_GT(different, 300);
}

TEST_F(DesktopWindowTest, AnOpenDropdownListIsDrawnOverTheScene) {
    GameObject* canvas = Scene();
    auto* dropdown = MakeBox(canvas, "City", {0, 400}, {600, 100})->AddComponent<Dropdown>();
    dropdown->AddOptions({"北京", "上海"});
    FrameLoop::Step();
    // A negative y fraction lies below the box: -0.5 is half a box height under its lower edge,
    // where the first option's row appears once the list is open. The small x keeps the sample
    // near the row's left end.
    const glm::vec2 below = WindowPointIn(dropdown->gameObject(), {0.05f, -0.5f});
    const Color32 before = PixelAt(*backend->Capture(), below);
    EXPECT_LE(Distance(before, {0, 128, 0, 255}), 6);
    PushClick(WindowPointIn(dropdown->gameObject()));
    FrameLoop::Step();
    ASSERT_EQ(backend->ui().openDropdown(), dropdown);
    const Color32 after = PixelAt(*backend->Capture(), below);
    EXPECT_GT(Distance(after, before), 200);  // the first option's row covers the background
    // One box height further down than the first row's sample, so the click lands on the second
    // option, which has index 1.
    PushClick(WindowPointIn(dropdown->gameObject(), {0.5f, -1.5f}));
    FrameLoop::Step();
    EXPECT_EQ(dropdown->value(), 1);
}

TEST_F(DesktopWindowTest, TheCameraBackgroundAndAnnotationMarkersAreDrawnBehindTheUi) {
    Scene();
    auto picture = std::make_shared<Texture2D>(4, 2, TextureFormat::RGB24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) picture->SetPixel(x, y, Color32{0, 0, 255, 255});
    picture->Apply();
    // The picture is twice as wide as high and the window is upright, so the blue seen in the
    // corner below shows that it fills the view instead of leaving bars.
    camera->gameObject()->AddComponent<CameraBackground>()->texture = picture;
    GameObject* cube = GameObject::Create("Cube");
    cube->transform()->SetPosition({0, 0, 4});
    auto* node = cube->AddComponent<Tessel::MapScene::AnnotationNode>();
    node->Info.Geometry = Tessel::MapScene::GeometryType::Cube;
    FrameLoop::Step();
    EXPECT_EQ(backend->sceneView().markerCount(), 1u);
    const auto shown = backend->Capture();
    EXPECT_LE(Distance(PixelAt(*shown, {5, 5}), {0, 0, 255, 255}), 6);  // the picture covers the view
    // The cube's wireframe: some pixels near the centre are the marker's orange.
    int orange = 0;
    // Scans 340 by 360 pixels around the window's centre at (270, 480), where the cube straight
    // ahead of the camera appears. Its lines are thin and may blend with the blue, hence the wide
    // colour limit of 60 and a count instead of one fixed pixel.
    for (int y = 300; y < 660; ++y)
        for (int x = 100; x < 440; ++x) orange += Distance(PixelAt(*shown, {x, y}), {255, 153, 38, 255}) < 60 ? 1 : 0;
    EXPECT_GT(orange, 50);
    cube->SetLayer(3);
    // Clears only bit 3 of the mask, so objects on the cube's new layer are left out and the other
    // layers are still drawn.
    camera->cullingMask = ~(1u << 3);
    FrameLoop::Step();
    EXPECT_EQ(backend->sceneView().markerCount(), 0u);
}

// A square wall of one colour, `half` metres either side of its object's origin, facing the camera.
std::shared_ptr<const Tessel::MapScene::TileMesh> Wall(float half, glm::vec4 colour) {
    // The four corners run round the square and the two triangles share the diagonal from corner 0
    // to corner 2. There must be one colour for each position, hence the 4. A half of 1 gives a
    // wall 2 metres wide.
    auto mesh = std::make_shared<Tessel::MapScene::TileMesh>();
    mesh->positions = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    mesh->colors.assign(4, colour);
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    return mesh;
}

// A tile at `z` in front of the camera, drawn with its own material (as the playback toolbar gives).
std::shared_ptr<Material> PlaceTile(const char* name, float z, float half, glm::vec4 colour) {
    // Returns the material that the tile was given, so a test can change the opacity later without
    // finding the tile or rebuilding its mesh.
    GameObject* object = GameObject::Create(name);
    object->transform()->SetPosition({0, 0, z});
    auto* tile = object->AddComponent<Tessel::MapScene::TileMeshHolder>();
    tile->Mesh = Wall(half, colour);
    auto material = std::make_shared<Material>("Tessel/TVMMesh");
    tile->SetMaterial(material);
    return material;
}

TEST_F(DesktopWindowTest, MeshTilesAreDrawnOverTheCameraImageAtTheirMaterialsOpacity) {
    Scene();
    auto picture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGB24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) picture->SetPixel(x, y, Color32{0, 0, 255, 255});
    picture->Apply();
    camera->gameObject()->AddComponent<CameraBackground>()->texture = picture;
    const auto material = PlaceTile("Wall", 4, 1, {1, 0, 0, 1});
    const glm::vec2 centre = WindowSize * 0.5f;
    // A wall facing the camera is shaded to 0.55 of its colour.
    const struct {
        // With full red shaded to 0.55, alpha 1 gives 255 * 0.55 = 140. At alpha 0.5 that is
        // halved to 70 and half of the blue picture, 128, shows through. At alpha 0 only the
        // picture is left.
        float alpha;
        Color32 expected;
    } cases[] = {{1.0f, {140, 0, 0, 255}}, {0.5f, {70, 0, 128, 255}}, {0.0f, {0, 0, 255, 255}}};
    for (const auto& c : cases) {
        material->SetColor({1, 1, 1, c.alpha});
        FrameLoop::Step();
        const auto shown = backend->Capture();
        EXPECT_LE(Distance(PixelAt(*shown, centre), c.expected), 8) << "alpha " << c.alpha;
        EXPECT_LE(Distance(PixelAt(*shown, {5, 5}), {0, 0, 255, 255}), 6) << "outside the wall, alpha " << c.alpha;
    }
    // The last frame drew the wall at alpha 0, so a fully transparent mesh still counts as drawn.
    // The count is 1 after three frames, which means it does not add up from frame to frame.
    EXPECT_EQ(backend->sceneView().meshPass().meshesDrawn(), 1u);
    EXPECT_EQ(backend->sceneView().meshPass().trianglesDrawn(), 2u);
    EXPECT_TRUE(backend->sceneView().meshPass().failure().empty()) << backend->sceneView().meshPass().failure();
}

TEST_F(DesktopWindowTest, AScreenshotShowsTheMeshAsTheCameraSawItWithItsRenderHooks) {
    Scene();
    camera->backgroundColor = {0, 0, 1, 1};
    const auto material = PlaceTile("Wall", 4, 1, {1, 0, 0, 1});
    // As the playback toolbar does: see-through only while the camera renders, opaque otherwise.
    camera->PreRender.Add([material](Camera*) { material->SetColor({1, 1, 1, 0.5f}); });
    camera->PostRender.Add([material](Camera*) { material->SetColor({1, 1, 1, 1}); });
    FrameLoop::Step();
    // The frame is over and the material is opaque again, so a capture that used the present value
    // would show 140 red. The expected 70 red and 128 blue can come only from the 0.5 that was set
    // while the camera rendered.
    ASSERT_EQ(material->color().a, 1.0f);
    const auto shown = backend->Capture();
    EXPECT_LE(Distance(PixelAt(*shown, WindowSize * 0.5f), {70, 0, 128, 255}), 8);
}

TEST_F(DesktopWindowTest, ASeeThroughMeshShowsOnlyItsNearestSurface) {
    Scene();
    camera->backgroundColor = {0, 0, 1, 1};
    // The far wall comes second, so drawing in order without depth would put it on top.
    const auto nearWall = PlaceTile("Near", 3, 0.5f, {0, 1, 0, 1});
    // This wall reaches 3 metres out at a distance of 6, a ratio of 0.5, against 0.5 at 3, about
    // 0.17, for the near one. It therefore sticks out on all sides and can be sampled beside the
    // near wall.
    const auto farWall = PlaceTile("Far", 6, 3, {1, 0, 0, 1});
    // Both walls are half transparent, so plain blending would mix red into the centre; only the
    // depth rule keeps it out. The green there is 255 * 0.55 * 0.5 = 70 over half of the blue,
    // 128.
    for (const auto& material : {nearWall, farWall}) material->SetColor({1, 1, 1, 0.5f});
    FrameLoop::Step();
    const auto shown = backend->Capture();
    // Green over blue, with none of the red wall behind it.
    EXPECT_LE(Distance(PixelAt(*shown, WindowSize * 0.5f), {0, 70, 128, 255}), 8);
    // Beside the near wall the far one is seen over the blue.
    EXPECT_LE(Distance(PixelAt(*shown, {WindowSize.x * 0.5f, WindowSize.y * 0.5f - 200}), {70, 0, 128, 255}), 8);
    // The far wall is counted too, although the near one hides it at the centre.
    EXPECT_EQ(backend->sceneView().meshPass().meshesDrawn(), 2u);
}

TEST_F(DesktopWindowTest, ALandscapeRequestTurnsTheWindow) {
    Scene();
    FrameLoop::Step();
    // The request takes effect in the next Step, which swaps the window's sides from 540 by 960 to
    // 960 by 540.
    Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
    FrameLoop::Step();
    EXPECT_EQ(backend->drawableSize(), glm::ivec2(960, 540));
    EXPECT_EQ(Screen::width(), 960);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
}

// The window does not shrink below its smallest size, in either shape: the desk screens are laid out
// for no less. A resize below it stops there; a larger window is kept; a turn turns the smallest size.
TEST_F(DesktopWindowTest, TheWindowKeepsItsSmallestSizeInBothShapes) {
    Scene();
    FrameLoop::Step();
    SDL_Window* window = SDL_GetWindowFromID(backend->windowId());
    ASSERT_NE(window, nullptr);
    const struct {
        int width, height;
        glm::ivec2 expected;
    } resizes[] = {{300, 500, {540, 960}}, {700, 1400, {700, 1400}}, {540, 960, {540, 960}}};
    for (const auto& r : resizes) {
        SDL_SetWindowSize(window, r.width, r.height);
        FrameLoop::Step();
        EXPECT_EQ(backend->drawableSize(), r.expected) << r.width << " x " << r.height;
    }
    Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
    FrameLoop::Step();
    EXPECT_EQ(backend->drawableSize(), glm::ivec2(960, 540));  // turned, not held by the portrait minimum
    SDL_SetWindowSize(window, 640, 360);
    FrameLoop::Step();
    EXPECT_EQ(backend->drawableSize(), glm::ivec2(960, 540));
}

// On the real clock a stalled frame (a picture drawn, a starved machine) advances time by at most a
// third of a second, so a playback holds instead of skipping the stretch the stall lasted.
TEST_F(DesktopWindowTest, OnTheRealClockAStalledFrameAdvancesTimeByAtMostAThirdOfASecond) {
    // SetUp opened a window on the simulated clock. It must be closed first, since a second
    // backend cannot open while another one is.
    backend->Close();
    backend = std::make_unique<DesktopBackend>(DesktopConfig{});
    ASSERT_TRUE(backend->Open()) << backend->error();
    Scene();
    // Runs one frame before the time is read, so that opening the window and building the scene do
    // not count towards the measured stall.
    FrameLoop::Step();
    const double before = Time::time();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    FrameLoop::Step();
    // The 0.7 second sleep must show up as more than 0.2, which rules out a small fixed step, and
    // as no more than a third of a second. The 1e-9 allows for rounding in the subtraction.
    EXPECT_GT(Time::time() - before, 0.2);
    EXPECT_LE(Time::time() - before, 1.0 / 3.0 + 1e-9);
}

TEST_F(DesktopWindowTest, ClosingTheWindowEndsTheLoopAndAResetKeepsTheWindowPlugged) {
    Scene();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    // Run returns the number of frames it ran: the quit event is picked up in the first one, so
    // the other 49 do not happen.
    EXPECT_EQ(FrameLoop::Run(50), 1);

    // After an engine reset the hooks are back: a click still reaches a new scene.
    Reset();
    // The reset dropped the old scene, so the camera and canvas are built anew; this also replaces
    // the fixture's camera pointer, which referred to the old one.
    GameObject* canvas = Scene();
    int clicks = 0;
    auto* button = MakeBox(canvas, "Ok", {0, 0}, {400, 150})->AddComponent<Button>();
    button->onClick.Add([&clicks] { ++clicks; });
    FrameLoop::Step();
    PushClick(WindowPointIn(button->gameObject()));
    FrameLoop::Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(DesktopWindowTest, ASpriteIsDrawnAndDrawnAgainWhenItsPixelsChange) {
    GameObject* canvas = Scene();
    auto sprite = std::make_shared<Texture2D>(8, 8, TextureFormat::RGBA32);
    // Repaints the same texture object in place. The image's sprite pointer never changes, so the
    // backend has to notice the new pixels and not a new texture.
    auto paint = [&](Color32 colour) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) sprite->SetPixel(x, y, colour);
        sprite->Apply();
    };
    paint({255, 0, 255, 255});
    GameObject* box = MakeBox(canvas, "Picture", {0, 0}, {400, 400});
    box->GetComponent<Image>()->sprite = sprite;
    FrameLoop::Step();
    EXPECT_LE(Distance(PixelAt(*backend->Capture(), WindowPointIn(box)), {255, 0, 255, 255}), 6);
    paint({255, 255, 0, 255});
    FrameLoop::Step();
    EXPECT_LE(Distance(PixelAt(*backend->Capture(), WindowPointIn(box)), {255, 255, 0, 255}), 6);
    // Half filled: the right half shows the background.
    box->GetComponent<Image>()->fillAmount = 0.5f;
    // Only the fill changed here, not the pixels. The samples at a quarter and three quarters of
    // the width fall on either side of the cut at one half.
    FrameLoop::Step();
    const auto half = backend->Capture();
    EXPECT_LE(Distance(PixelAt(*half, WindowPointIn(box, {0.25f, 0.5f})), {255, 255, 0, 255}), 6);
    EXPECT_LE(Distance(PixelAt(*half, WindowPointIn(box, {0.75f, 0.5f})), {0, 128, 0, 255}), 6);
}

TEST_F(DesktopWindowTest, TheMenusValidationButtonOpensItsSceneAndItsBackButtonReturns) {
    Tessel::Vela::Toolbox::Scenes::RegisterToolboxScenes(Tessel::Vela::Service::NetworkSettings::Defaults());
    ASSERT_TRUE(SceneManager::LoadScene("VelaToolBoxMenu"));
    FrameLoop::Run(3);
    GameObject* button = GameObject::Find("ValidationButton");
    ASSERT_NE(button, nullptr);
    PushClick(WindowPointIn(button));
    FrameLoop::Step();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "ValidationTool");
    // The new scene is already the active one, but it gets a frame of its own before its button is
    // looked up and clicked.
    FrameLoop::Step();
    GameObject* back = GameObject::Find("MenuButton");
    ASSERT_NE(back, nullptr);
    PushClick(WindowPointIn(back));
    FrameLoop::Step();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "VelaToolBoxMenu");
}

}  // namespace
