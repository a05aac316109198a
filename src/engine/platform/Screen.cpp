#include "engine/platform/Screen.h"

#include "engine/scene/Engine.h"

namespace Tessel::Engine {

namespace {

struct ScreenState {
    int width = 1280;
    int height = 720;
    float dpi = 96;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    std::optional<Rect> safeArea;
    int sleepTimeout = SleepTimeout::SystemSetting;
    bool autorotateToPortrait = true;
    bool autorotateToPortraitUpsideDown = true;
    bool autorotateToLandscapeLeft = true;
    bool autorotateToLandscapeRight = true;
};

ScreenState state;

}  // namespace

int Screen::width() { return state.width; }
int Screen::height() { return state.height; }
float Screen::dpi() { return state.dpi; }

ScreenOrientation Screen::orientation() {
    if (state.orientation != ScreenOrientation::AutoRotation) return state.orientation;
    return state.height > state.width ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}
ScreenOrientation Screen::requestedOrientation() { return state.orientation; }
bool Screen::isPortrait() {
    const auto current = orientation();
    return current == ScreenOrientation::Portrait || current == ScreenOrientation::PortraitUpsideDown;
}

Rect Screen::safeArea() {
    if (state.safeArea) return *state.safeArea;
    return Rect{0, 0, static_cast<float>(state.width), static_cast<float>(state.height)};
}

int Screen::sleepTimeout() { return state.sleepTimeout; }
bool Screen::autorotateToPortrait() { return state.autorotateToPortrait; }
bool Screen::autorotateToPortraitUpsideDown() { return state.autorotateToPortraitUpsideDown; }
bool Screen::autorotateToLandscapeLeft() { return state.autorotateToLandscapeLeft; }
bool Screen::autorotateToLandscapeRight() { return state.autorotateToLandscapeRight; }

void Screen::SetSize(int width, int height) {
    state.width = width > 0 ? width : 1;
    state.height = height > 0 ? height : 1;
}
void Screen::SetDpi(float value) { state.dpi = value; }
void Screen::SetOrientation(ScreenOrientation value) { state.orientation = value; }
void Screen::SetSafeArea(std::optional<Rect> area) { state.safeArea = area; }
void Screen::SetSleepTimeout(int value) { state.sleepTimeout = value; }
void Screen::SetAutorotateToPortrait(bool value) { state.autorotateToPortrait = value; }
void Screen::SetAutorotateToPortraitUpsideDown(bool value) { state.autorotateToPortraitUpsideDown = value; }
void Screen::SetAutorotateToLandscapeLeft(bool value) { state.autorotateToLandscapeLeft = value; }
void Screen::SetAutorotateToLandscapeRight(bool value) { state.autorotateToLandscapeRight = value; }

void Screen::Reset() { state = ScreenState{}; }

namespace {
// Every engine reset (each test's EngineScope) restores the defaults.
const ResetHandlerRegistration resetRegistration{[] { Screen::Reset(); }};
}  // namespace

}  // namespace Tessel::Engine
