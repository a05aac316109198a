// One call that puts every platform service (Application, Screen, SystemInfo, AndroidBuild, Input,
// the pointer override of EventSystem) back to its process defaults. Engine::Reset() (EngineScope)
// does the same through reset handlers each service registers; this call is for tests that do not
// use the engine tree. Stored settings follow the persistent data folder and need no reset.
// Main thread.
#pragma once

namespace Tessel::Engine {

void ResetPlatformServices();

}  // namespace Tessel::Engine
