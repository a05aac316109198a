#include "ar/session/ARAssembly.h"

#include "ar/sources/FrameSource.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"

namespace Tessel::AR {

int ARDisplay::Rotation() const {
    if (!Engine::Application::isMobilePlatform()) return 0;
    switch (Engine::Screen::orientation()) {
    case Engine::ScreenOrientation::LandscapeLeft: return 90;
    case Engine::ScreenOrientation::PortraitUpsideDown: return 180;
    case Engine::ScreenOrientation::LandscapeRight: return 270;
    default: return 0;
    }
}

std::string ARAssembly::FrameSourceName() const { return FrameSource ? FrameSource->DisplayName() : "-"; }

}  // namespace Tessel::AR
