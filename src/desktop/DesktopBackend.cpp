#include "desktop/DesktopBackend.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "desktop/TextureCache.h"
#include "desktop/sceneview/SceneView.h"
#include "desktop/ui/FontAtlas.h"
#include "desktop/ui/KeyMap.h"
#include "desktop/ui/UiInput.h"
#include "desktop/ui/UiPainter.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Time.h"
#include "engine/ui/EventSystem.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <vector>

namespace Tessel::Engine::Desktop {

namespace {

DesktopBackend* openBackend = nullptr;

bool Portrait(ScreenOrientation orientation) {
    return orientation == ScreenOrientation::Portrait || orientation == ScreenOrientation::PortraitUpsideDown;
}

int MouseButton(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

// The frame hooks reach the open backend through this pointer, so that hooks left behind by a
// closed backend do nothing. They are installed once per engine context: a reset drops them (and
// the camera renderer), and the open backend plugs itself in again so that a window outlives the
// resets between scenes of a test or a run.
bool hooksInstalled = false;

const ResetHandlerRegistration resetRegistration{[] {
    hooksInstalled = false;
    if (openBackend) openBackend->Open();
}};

}  // namespace

DesktopBackend::DesktopBackend(DesktopConfig configuration) : config(std::move(configuration)) {}

DesktopBackend::~DesktopBackend() { Close(); }

DesktopBackend* DesktopBackend::current() { return openBackend; }

bool DesktopBackend::Open() {
    if (isOpen()) {
        // Already open: only plug into the (possibly reset) engine again.
        InstallIntoEngine();
        return true;
    }
    if (openBackend) {
        lastError = "another window backend is already open";
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        lastError = std::string("cannot start SDL video (is there a display?): ") + SDL_GetError();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);  // the world's and the map mesh's depth
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* created = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           std::max(1, config.width), std::max(1, config.height), flags);
    if (!created) {
        lastError = std::string("cannot open the window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(created);
    if (!context) {
        lastError = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
        SDL_DestroyWindow(created);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    window = created;
    glContext = context;
    SDL_GL_MakeCurrent(created, context);
    SDL_GL_SetSwapInterval(0);  // the frame loop keeps the rate; vsync would wait twice

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    if (!ImGui_ImplOpenGL3_Init("#version 150") || !ImGui_ImplOpenGL3_CreateDeviceObjects()) {
        lastError = "cannot set up the OpenGL 3 renderer";
        ImGui::DestroyContext();
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(created);
        window = nullptr;
        glContext = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    imguiReady = true;
    textures = std::make_unique<TextureCache>();
    fontAtlas = std::make_unique<FontAtlas>(config.fontFile);
    fontAtlas->Rebuild();
    input = std::make_unique<UiInput>();
    uiPainter = std::make_unique<UiPainter>(*fontAtlas, *textures);
    scene = std::make_unique<SceneView>(*textures, *fontAtlas);
    float dpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(created), &dpi, nullptr, nullptr) == 0 && dpi > 0) displayDpi = dpi;
    openBackend = this;
    lastError.clear();
    UpdateSize();
    Log::Info("Window open: {} x {} (video driver {}, OpenGL renderer {})", config.width, config.height,
              SDL_GetCurrentVideoDriver(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy")
        Log::Warning("No display: the window is drawn off screen, so only screenshots show it");
    InstallIntoEngine();
    return true;
}

// Screen values are set again by the first event pump (after a reset the other services may still
// be restoring their defaults while this runs).
void DesktopBackend::InstallIntoEngine() {
    appliedOrientation = -1;
    minimumKeptTall = -1;
    if (config.realClock) {
        FrameLoop::SetRealClock(true);
        FrameLoop::SetTargetFrameRate(config.targetFrameRate);
        FrameLoop::SetMaximumStepSeconds(config.maximumStepSeconds);
    }
    if (!hooksInstalled) {
        hooksInstalled = true;
        FrameLoop::AddHook(FramePhase::Input, [] {
            if (openBackend) openBackend->PumpEvents();
        });
        FrameLoop::AddHook(FramePhase::CameraRendering, [] {
            if (openBackend) openBackend->DrawFrame(true);
        });
    }
    Camera::SetRenderer([](Camera& camera) {
        if (openBackend) openBackend->scene->Record(camera, glm::vec2(openBackend->size));
    });
}

void DesktopBackend::Close() {
    if (!isOpen()) return;
    // The frame hooks stay until the engine's next reset; without an open backend they do nothing.
    Camera::SetRenderer(nullptr);
    EventSystem::SetPointerOverGameObjectOverride(std::nullopt);
    SDL_GL_MakeCurrent(window, glContext);
    scene.reset();
    uiPainter.reset();
    input.reset();
    textures.reset();  // releases GPU copies while the context is current
    if (imguiReady) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext();
        imguiReady = false;
    }
    fontAtlas.reset();
    SDL_GL_DeleteContext(glContext);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    window = nullptr;
    glContext = nullptr;
    if (openBackend == this) openBackend = nullptr;
}

glm::ivec2 DesktopBackend::drawableSize() const { return size; }

std::uint32_t DesktopBackend::windowId() const { return window ? SDL_GetWindowID(window) : 0; }

void DesktopBackend::RequestScreenshot(std::filesystem::path file, std::int64_t frame) {
    screenshotFile = std::move(file);
    screenshotFrame = frame;
    screenshotError.reset();
}

void DesktopBackend::UpdateSize() {
    if (!window) return;
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    SDL_GetWindowSize(window, &windowPoints.x, &windowPoints.y);
    size = {std::max(1, w), std::max(1, h)};
    Screen::SetSize(size.x, size.y);
    if (displayDpi) Screen::SetDpi(*displayDpi);
    input->SetWindowSize(glm::vec2(size));
    SyncOrientation();
}

// The window is the device: a scene's orientation request turns it; otherwise the orientation
// follows the window's shape (also after the user resizes it).
void DesktopBackend::SyncOrientation() {
    const ScreenOrientation requested = Screen::requestedOrientation();
    const bool tall = size.y > size.x;
    KeepMinimumSize(tall);
    if (static_cast<int>(requested) != appliedOrientation && appliedOrientation != -1 &&
        requested != ScreenOrientation::AutoRotation && requested != ScreenOrientation::Unknown) {
        if (Portrait(requested) != tall) {
            KeepMinimumSize(!tall);  // first: the smallest size of the old shape would hold the turn back
            SDL_SetWindowSize(window, windowPoints.y, windowPoints.x);
            int w = 0;
            int h = 0;
            SDL_GL_GetDrawableSize(window, &w, &h);
            SDL_GetWindowSize(window, &windowPoints.x, &windowPoints.y);
            size = {std::max(1, w), std::max(1, h)};
            Screen::SetSize(size.x, size.y);
            input->SetWindowSize(glm::vec2(size));
        }
        appliedOrientation = static_cast<int>(requested);
        return;
    }
    if (requested == ScreenOrientation::AutoRotation) {
        appliedOrientation = static_cast<int>(requested);
        return;
    }
    const bool matches = appliedOrientation != -1 && Portrait(requested) == tall;
    if (!matches) {
        const ScreenOrientation shape = tall ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
        Screen::SetOrientation(shape);
        appliedOrientation = static_cast<int>(shape);
    }
}

void DesktopBackend::KeepMinimumSize(bool tall) {
    if (minimumKeptTall == static_cast<int>(tall)) return;
    minimumKeptTall = static_cast<int>(tall);
    const int shortSide = std::max(1, config.minimumShortSide);
    const int longSide = std::max(shortSide, config.minimumLongSide);
    SDL_SetWindowMinimumSize(window, tall ? shortSide : longSide, tall ? longSide : shortSide);
}

glm::vec2 DesktopBackend::ToDrawable(int x, int y) const {
    const float sx = windowPoints.x > 0 ? static_cast<float>(size.x) / static_cast<float>(windowPoints.x) : 1.0f;
    const float sy = windowPoints.y > 0 ? static_cast<float>(size.y) / static_cast<float>(windowPoints.y) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

void DesktopBackend::PumpEvents() {
    if (!isOpen()) return;
    UpdateSize();
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    EventSystem::SetPointerOverGameObjectOverride(input->PointerOverUi());
}

void DesktopBackend::HandleEvent(const SDL_Event& event) {
    const Uint32 id = windowId();
    auto toEngine = [this](glm::vec2 p) { return glm::vec2(p.x, static_cast<float>(size.y) - p.y); };
    switch (event.type) {
    case SDL_QUIT: FrameLoop::Quit(); break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != id) break;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) FrameLoop::Quit();
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) input->PointerMove({-1.0f, -1.0f});  // nothing hovered
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED)
            UpdateSize();
        break;
    case SDL_MOUSEMOTION: {
        if (event.motion.windowID != id) break;
        const glm::vec2 p = ToDrawable(event.motion.x, event.motion.y);
        Input::SetMousePosition(toEngine(p));
        input->PointerMove(p);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.windowID != id) break;
        const glm::vec2 p = ToDrawable(event.button.x, event.button.y);
        const int button = MouseButton(event.button.button);
        Input::SetMousePosition(toEngine(p));
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            if (button >= 0) Input::PressMouseButton(button);
            if (button == 0) {
                input->PointerMove(p);
                input->PointerDown(p);
            }
        } else {
            if (button >= 0) Input::ReleaseMouseButton(button);
            if (button == 0) input->PointerUp(p);
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (event.wheel.windowID != id) break;
        const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        input->Wheel(input->pointer(), {event.wheel.x * flip, event.wheel.y * flip});
        break;
    }
    case SDL_TEXTINPUT:
        if (event.text.windowID != id) break;
        input->TypeText(event.text.text);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event.key.windowID != id) break;
        const KeyCode key = KeyFromSdl(event.key.keysym.sym);
        if (event.type == SDL_KEYDOWN) {
            if (!event.key.repeat && key != KeyCode::None) Input::PressKey(key);
            if (key == KeyCode::Backspace || key == KeyCode::Return || key == KeyCode::Escape) input->EditKey(key);
        } else if (key != KeyCode::None) {
            Input::ReleaseKey(key);
        }
        break;
    }
    default: break;
    }
}

void DesktopBackend::DrawFrame(bool present) {
    if (!isOpen()) return;
    SDL_GL_MakeCurrent(window, glContext);
    uiPainter->CollectGlyphs(*input);
    if (fontAtlas->stale()) fontAtlas->Rebuild();

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(size.x), static_cast<float>(size.y));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    const double now = Time::realtimeSinceStartup();
    io.DeltaTime = lastDrawTime >= 0 && now > lastDrawTime ? static_cast<float>(now - lastDrawTime) : 1.0f / 60.0f;
    lastDrawTime = now;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    uiPainter->Paint(list, glm::vec2(size), *input, now);
    if (modalPanel) modalPanel();
    ImGui::Render();

    glViewport(0, 0, size.x, size.y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    try {
        scene->Draw(size);  // the 3D views under the UI
    } catch (const std::exception& failure) {
        Log::Error("The 3D view cannot be drawn: {}", failure.what());
    }
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    if (present && screenshotFile && Time::frameCount() >= screenshotFrame) {
        const std::filesystem::path file = *screenshotFile;
        screenshotFile.reset();
        try {
            WriteFileAtomically(file, ReadPixels()->EncodeToPNG());
            screenshotError.reset();
            Log::Info("Screenshot written: {}", file.string());
        } catch (const std::exception& failure) {
            screenshotError = failure.what();
            Log::Error("Screenshot {} failed: {}", file.string(), failure.what());
        }
    }
    textures->EndFrame();
    if (present) SDL_GL_SwapWindow(window);
}

bool DesktopBackend::RunModal(const std::function<bool(const ModalKeys&)>& panel) {
    if (!isOpen() || modalPanel) return false;  // one modal at a time
    ModalKeys keys;
    bool answered = false, closing = false;
    modalPanel = [&] {
        answered = panel(keys);
        keys = {};
    };
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    while (!answered && !closing) {
        UpdateSize();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (!HandleModalEvent(event, keys)) closing = true;
        }
        if (closing) break;
        // The engine does not step, so nothing records the 3D views: the cameras render again (with
        // their hooks, as in Capture) so the window stands under the panel instead of going black.
        for (Camera* camera : Camera::allCameras()) camera->Render();
        DrawFrame(true);
        if (!answered) SDL_Delay(15);  // a panel needs no more than ~60 frames a second
    }
    modalPanel = nullptr;
    io.MouseDown[0] = false;
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    if (closing) FrameLoop::Quit();
    return answered;
}

bool DesktopBackend::HandleModalEvent(const SDL_Event& event, ModalKeys& keys) {
    const Uint32 id = windowId();
    ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
    case SDL_QUIT: return false;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != id) break;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        break;
    case SDL_MOUSEMOTION: {
        if (event.motion.windowID != id) break;
        const glm::vec2 p = ToDrawable(event.motion.x, event.motion.y);
        io.MousePos = ImVec2(p.x, p.y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.windowID != id || event.button.button != SDL_BUTTON_LEFT) break;
        const glm::vec2 p = ToDrawable(event.button.x, event.button.y);
        io.MousePos = ImVec2(p.x, p.y);
        io.MouseDown[0] = event.type == SDL_MOUSEBUTTONDOWN;
        break;
    }
    case SDL_MOUSEWHEEL:
        if (event.wheel.windowID != id) break;
        io.MouseWheel +=
            static_cast<float>(event.wheel.y) * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
        break;
    case SDL_KEYDOWN:
        if (event.key.windowID != id) break;
        if (event.key.keysym.sym == SDLK_ESCAPE) keys.escape = true;
        if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) keys.enter = true;
        break;
    default: break;
    }
    return true;
}

std::shared_ptr<Texture2D> DesktopBackend::ReadPixels() const {
    auto picture = std::make_shared<Texture2D>(size.x, size.y, TextureFormat::RGB24);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());  // bottom row first
    picture->LoadRawTextureData(bytes);
    return picture;
}

std::shared_ptr<Texture2D> DesktopBackend::Capture() {
    if (!isOpen()) return nullptr;
    UpdateSize();
    // Each camera renders once more with its hooks, so that what they set while it renders (the
    // playback toolbar's mesh opacity) shows as in a frame.
    for (Camera* camera : Camera::allCameras()) camera->Render();
    DrawFrame(false);
    return ReadPixels();
}

bool DesktopBackend::SaveScreenshot(const std::filesystem::path& file, std::string* reason) {
    const auto picture = Capture();
    if (!picture) {
        if (reason) *reason = "the window is not open";
        return false;
    }
    try {
        WriteFileAtomically(file, picture->EncodeToPNG());
        return true;
    } catch (const std::exception& failure) {
        if (reason) *reason = failure.what();
        return false;
    }
}

}  // namespace Tessel::Engine::Desktop
