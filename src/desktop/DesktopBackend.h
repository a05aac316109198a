// DesktopBackend: the windowed backend of the toolbox — one SDL2 window with an OpenGL 3 context,
// drawn with Dear ImGui draw lists, plugged into the engine's frame loop. The headless engine stays
// the same; this backend only adds the window around it:
//
//   DesktopBackend window;                          // 540 x 960, portrait like a phone
//   if (!window.Open()) { report(window.error()); }
//   SceneManager::LoadScene("VelaToolBoxMenu");
//   FrameLoop::Run();                               // until the window closes or Application::Quit()
//
// Open() sets the engine's Screen size, orientation and dpi from the window, switches the frame loop to
// the real clock at the target frame rate (DesktopConfig), installs two frame hooks and the camera
// renderer, and bakes the fonts. Per frame:
//   Input phase          SDL events: window close ends the loop (FrameLoop::Quit); resizes update
//                        Screen; keys and mouse buttons go to Input (pointer position with y up);
//                        pointer, wheel and typed text operate the UI controls (UiInput); whether the
//                        pointer is over the UI goes to the EventSystem's override.
//   CameraRendering      each enabled camera records its view (SceneView, the Camera renderer); after
//                        the cameras, the frame is drawn: 3D views, then every active root canvas
//                        (UiPainter), then the window is presented. A requested screenshot is taken
//                        from the finished frame before it is presented.
// A scene that requests a portrait or landscape orientation the window does not have turns the
// window (its width and height swap), as a phone would; the smallest size (DesktopConfig) turns with it. An engine
// Reset() drops frame hooks; an open backend installs its own again after every reset.
//
// Implements: screen-overlay, screen-camera and world-space canvases; Canvas/CanvasScaler scaling;
// RectTransform anchors and pivots; Text (rich-text size, colour and bold), Image, RawImage, Button,
// Toggle, Slider, Dropdown, InputField, ScrollRect (clipping, wheel, drag), GridLayoutGroup (as laid
// out by the engine); hover/press/disabled tints; a CJK font; keyboard and mouse input; camera
// clears, CameraBackground pictures, map mesh tiles with depth and opacity, and annotation markers; PNG screenshots of
// the window. Not yet: multi-touch (a touch acts as the mouse), text selection, a caret that moves inside the text,
// clipboard, IME composition (text arrives when the input method commits it), key repeat into Input, nine-sliced
// sprites, option images and scrolling of long dropdown lists, masks other than scroll viewports, other meshes and
// lighting, multiple windows or displays, glasses (XR) rendering. See UiPainter.h and SceneView.h for the drawing
// details.
//
// Display: whatever SDL finds (X11 or Wayland; set DISPLAY to an Xvfb server for a headless
// machine). Without any display SDL may fall back to its off-screen driver: the window is then
// invisible, but frames are still drawn and screenshots work (a warning says so).
//
// Ownership: one backend at a time per process (SDL video and the ImGui context are process-wide);
// it owns its window, GL context and GPU copies of textures. Thread affinity: main thread only —
// the thread that runs the frame loop.
#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Tessel::Engine {
class Texture2D;
}

// SDL's own types, declared here so that the header does not pull in SDL.
struct SDL_Window;
union SDL_Event;
using SDL_GLContext = void*;  // as SDL declares it

namespace Tessel::Engine::Desktop {

class FontAtlas;
class SceneView;
class TextureCache;
class UiInput;
class UiPainter;

// Keys a modal panel reacts to, pressed since its last frame.
struct ModalKeys {
    bool escape = false;
    bool enter = false;
};

struct DesktopConfig {
    int width = 540;  // window size in screen points
    int height = 960;
    // The smallest window, as its shorter and longer side (screen points), turned with the window:
    // the desk screens are laid out for no less than the default size, so the window does not shrink
    // below it (a larger size given above is kept).
    int minimumShortSide = 540;
    int minimumLongSide = 960;
    std::string title = "Vela Toolbox";
    bool resizable = true;
    // A TrueType or TrueType-collection file with CJK glyphs (the first face is used).
    std::filesystem::path fontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    bool realClock = true;     // off: keep the engine's simulated clock (tests)
    int targetFrameRate = 60;  // with the real clock; 0: as fast as possible
    // With the real clock: most seconds one frame advances time by, so that a stall (a picture drawn,
    // a starved machine) holds a playback instead of skipping a stretch of it; 0: no limit.
    double maximumStepSeconds = 1.0 / 3.0;
};

class DesktopBackend {
public:
    explicit DesktopBackend(DesktopConfig config = {});
    ~DesktopBackend();
    DesktopBackend(const DesktopBackend&) = delete;
    DesktopBackend& operator=(const DesktopBackend&) = delete;

    // Opens the window and plugs the backend into the engine. False (and error()) when there is no
    // display, no OpenGL 3 context, or another backend is open.
    bool Open();
    // Unplugs from the engine and closes the window; nothing when not open.
    void Close();
    bool isOpen() const { return window != nullptr; }
    const std::string& error() const { return lastError; }

    // Size of the window's drawable in pixels (what Screen reports).
    glm::ivec2 drawableSize() const;
    // SDL's id of the window, for events pushed into SDL's queue (tests).
    std::uint32_t windowId() const;

    // Writes the window's picture as PNG to `file` when the frame with this number (Time::frameCount)
    // is drawn, or the first one after it.
    void RequestScreenshot(std::filesystem::path file, std::int64_t frame);
    bool screenshotPending() const { return screenshotFile.has_value(); }
    // The outcome of the last screenshot written: empty after a success, the reason after a failure.
    const std::optional<std::string>& screenshotFailure() const { return screenshotError; }

    // Draws the window now, outside the frame loop (no step): every camera renders once more, with
    // its render hooks, under the interface as it is; returns the window's pixels (RGB, bottom row
    // first); nullptr when not open.
    std::shared_ptr<Texture2D> Capture();
    // Capture() written as PNG; false with the reason in `reason`.
    bool SaveScreenshot(const std::filesystem::path& file, std::string* reason = nullptr);

    // Runs a modal panel in a nested frame loop, for synchronous questions to the user (as native
    // dialogs are): each frame draws the window as it stands (the cameras render again), then `panel` (ImGui calls,
    // within the frame) on top; mouse and keys go to the panel only; the engine does not step. Returns true when
    // `panel` returned true (it has its answer), false when the window was closed meanwhile (the frame loop is then
    // told to quit) or the backend is not open.
    bool RunModal(const std::function<bool(const ModalKeys&)>& panel);
    bool modalOpen() const { return static_cast<bool>(modalPanel); }

    // The parts, for tests and tools.
    UiInput& ui() { return *input; }
    const UiPainter& painter() const { return *uiPainter; }
    const SceneView& sceneView() const { return *scene; }
    const FontAtlas& fonts() const { return *fontAtlas; }

    // The backend that is open, or nullptr.
    static DesktopBackend* current();

private:
    void InstallIntoEngine();
    void PumpEvents();
    void HandleEvent(const SDL_Event& event);
    // One event while a modal panel is open; false when the window is to close.
    bool HandleModalEvent(const SDL_Event& event, ModalKeys& keys);
    void UpdateSize();
    void SyncOrientation();
    // Holds the window to its smallest size for this shape (tall: portrait).
    void KeepMinimumSize(bool tall);
    void DrawFrame(bool present);
    std::shared_ptr<Texture2D> ReadPixels() const;
    glm::vec2 ToDrawable(int x, int y) const;

    DesktopConfig config;
    int minimumKeptTall = -1;  // the shape KeepMinimumSize last held the window to (-1: none yet)
    std::string lastError;
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    bool imguiReady = false;
    glm::ivec2 size{0, 0};
    glm::ivec2 windowPoints{0, 0};
    int appliedOrientation = -1;
    std::optional<float> displayDpi;
    std::optional<std::filesystem::path> screenshotFile;
    std::int64_t screenshotFrame = 0;
    std::optional<std::string> screenshotError;
    double lastDrawTime = -1;
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<FontAtlas> fontAtlas;
    std::unique_ptr<UiInput> input;
    std::unique_ptr<UiPainter> uiPainter;
    std::unique_ptr<SceneView> scene;
    std::function<void()> modalPanel;  // drawn over each frame while a modal runs
};

}  // namespace Tessel::Engine::Desktop
