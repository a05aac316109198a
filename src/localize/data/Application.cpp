#include "localize/data/Application.h"

#include "ar/runtime/Engine.h"
#include "engine/platform/Application.h"

namespace Tessel::Vela::Validation::Data {

// patchDataVersion is not in the list, so it stays empty.
Application::Application(bool /*fromRunningApp*/)
    : product(Engine::Application::productName()),
      engineVersion(Engine::Application::engineVersion()),
      platform(Engine::Application::platform()),
      tesselOpticVersion(Tessel::AR::Engine::versionString()),
      tesselOpticPluginVersion(PluginVersion),
      toolVersion(ToolVersion) {}

}  // namespace Tessel::Vela::Validation::Data
