#include "app/ToolboxRun.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/ui/UiDump.h"
#include "scenes/ToolboxScenes.h"

#include <cstdio>
#include <iostream>

namespace Tessel::Vela::Toolbox::App {

using namespace Engine;

namespace {

bool ApplyPlatform(const ToolboxOptions& options) {
    if (!options.platform) return true;
    auto platform = ParseRuntimePlatform(*options.platform);
    if (!platform) {
        std::cerr << "unknown platform: " << *options.platform << "\n";
        return false;
    }
    Application::SetPlatform(*platform);
    return true;
}

}  // namespace

int RunToolbox(const ToolboxOptions& options) {
    Engine::Reset();
    if (!ApplyPlatform(options)) return 1;
    if (options.dataDir) Application::SetPersistentDataPath(*options.dataDir);
    if (!options.headless) {
        std::cerr << "this build has no window backend; run with --headless\n";
        return 1;
    }

    Scenes::RegisterToolboxScenes();
    if (!SceneManager::LoadScene(options.scene)) {
        std::cerr << "no scene named \"" << options.scene << "\"\n";
        return 1;
    }
    if (options.frames) {
        FrameLoop::Run(*options.frames);
    } else {
        FrameLoop::Run();
    }
    if (options.dumpUi) std::cout << UiDump::ToJson() << "\n";
    Engine::Reset();
    return 0;
}

}  // namespace Tessel::Vela::Toolbox::App
