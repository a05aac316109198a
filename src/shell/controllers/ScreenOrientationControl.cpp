#include "shell/controllers/ScreenOrientationControl.h"

namespace Tessel::Vela::Toolbox {

void ScreenOrientationControl::Start() {
    Engine::Screen::SetSleepTimeout(Engine::SleepTimeout::NeverSleep);
    Engine::Screen::SetOrientation(orientation);
    Engine::Screen::SetAutorotateToLandscapeRight(autorotateToLandscapeRight);
    Engine::Screen::SetAutorotateToLandscapeLeft(autorotateToLandscapeLeft);
    Engine::Screen::SetAutorotateToPortraitUpsideDown(autorotateToPortraitUpsideDown);
    Engine::Screen::SetAutorotateToPortrait(autorotateToPortrait);
}

}  // namespace Tessel::Vela::Toolbox
