#include "scenes/ToolboxScenes.h"

#include "engine/SceneManager.h"
#include "scenes/MenuScene.h"
#include "scenes/PlaybackScene.h"
#include "scenes/RecordToolScenes.h"
#include "scenes/UnavailableToolScene.h"
#include "shell/VelaToolBoxMenu.h"
#include "validation/MapValidationTool.h"

namespace Tessel::Vela::Toolbox::Scenes {

using Engine::SceneManager;
using Validation::MapValidationTool;

void RegisterToolboxScenes() {
    SceneManager::RegisterScene(VelaToolBoxMenu::Scenes[0], BuildMenuScene);
    const struct {
        const std::string& scene;
        const char* tool;
    } unavailable[] = {
        {MapValidationTool::Scenes[0], "地图验证"},
        {MapValidationTool::Scenes[1], "AR 地图验证"},
    };
    for (const auto& entry : unavailable) {
        std::string tool = entry.tool;
        SceneManager::RegisterScene(entry.scene, [tool] { BuildUnavailableToolScene(tool); });
    }
    RegisterRecordToolScenes();
    RegisterPlaybackScene();
}

}  // namespace Tessel::Vela::Toolbox::Scenes
