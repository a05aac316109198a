#include "scenes/ToolboxScenes.h"

#include "engine/SceneManager.h"
#include "framestream/TFSRecordTool.h"
#include "scenes/MenuScene.h"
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
        {TFSRecordTool::Scenes[0], "帧流录制"},
        {TFSRecordTool::Scenes[1], "Nreal 帧流录制"},
        {TFSRecordTool::RokidScene, "Rokid 帧流录制"},
    };
    for (const auto& entry : unavailable) {
        std::string tool = entry.tool;
        SceneManager::RegisterScene(entry.scene, [tool] { BuildUnavailableToolScene(tool); });
    }
}

}  // namespace Tessel::Vela::Toolbox::Scenes
