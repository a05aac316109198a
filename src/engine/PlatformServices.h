// One call that puts every platform service (Application, Screen, SystemInfo, AndroidBuild, Input)
// back to its process defaults, for test fixtures and for a fresh start of a headless job. Stored
// settings follow the persistent data folder and need no reset. Main thread.
#pragma once

namespace Tessel::Engine {

void ResetPlatformServices();

}  // namespace Tessel::Engine
