/*
 * Calls the static Reset of seven services one after another on the caller's thread, permissions
 * included, and keeps no state of its own.
 */
#include "engine/PlatformServices.h"

#include "engine/AndroidBuild.h"
#include "engine/AndroidPermissions.h"
#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/SystemInfo.h"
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
