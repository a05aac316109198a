// Screen: size, orientation, safe area, sleep timeout and the automatic-rotation permissions of the
// display. The desktop backend sets the size from its window; headless runs and tests set whatever
// they need (e.g. a portrait phone with a notch). Reset(), called by every engine Reset(), restores
// the defaults (1280 x 720 landscape, safe area = whole screen). Thread affinity: main thread only.
#pragma once

#include "engine/render/Rect.h"

#include <optional>

namespace Tessel::Engine {

// Values match the engine's orientation numbers that scenes store (1..5).
enum class ScreenOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

// Sleep timeout values with special meaning; any other value is seconds.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

class Screen {
public:
    static int width();
    static int height();
    static float dpi();

    // The orientation the display is in. When automatic rotation was requested, it is resolved from
    // the size: taller than wide reads Portrait, otherwise LandscapeLeft.
    static ScreenOrientation orientation();
    // The orientation last requested (may be AutoRotation).
    static ScreenOrientation requestedOrientation();
    static bool isPortrait();  // orientation() is Portrait or PortraitUpsideDown

    // The part of the screen not covered by notches and rounded corners; the whole screen by default.
    static Rect safeArea();

    static int sleepTimeout();
    static bool autorotateToPortrait();
    static bool autorotateToPortraitUpsideDown();
    static bool autorotateToLandscapeLeft();
    static bool autorotateToLandscapeRight();

    static void SetSize(int width, int height);
    static void SetDpi(float value);
    static void SetOrientation(ScreenOrientation value);
    // An empty value makes the safe area follow the whole screen again.
    static void SetSafeArea(std::optional<Rect> area);
    static void SetSleepTimeout(int value);
    static void SetAutorotateToPortrait(bool value);
    static void SetAutorotateToPortraitUpsideDown(bool value);
    static void SetAutorotateToLandscapeLeft(bool value);
    static void SetAutorotateToLandscapeRight(bool value);

    static void Reset();
};

}  // namespace Tessel::Engine
