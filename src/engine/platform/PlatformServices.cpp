#include "engine/platform/PlatformServices.h"

#include "engine/platform/AndroidBuild.h"
#include "engine/platform/AndroidPermissions.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SystemInfo.h"
#include "engine/ui/EventSystem.h"

namespace Tessel::Engine {

void ResetPlatformServices() {
    Application::Reset();
    Screen::Reset();
    SystemInfo::Reset();
    AndroidBuild::Reset();
    AndroidPermissions::Reset();
    Input::Reset();
    EventSystem::Reset();
}

}  // namespace Tessel::Engine
