#include "scenes/ToolboxScenes.h"

#include "engine/SceneManager.h"
#include "scenes/MenuScene.h"
#include "scenes/PlaybackScene.h"
#include "scenes/RecordToolScenes.h"
#include "scenes/UnavailableToolScene.h"
#include "scenes/ValidationToolARScene.h"
#include "shell/VelaToolBoxMenu.h"
#include "validation/MapValidationTool.h"

namespace Tessel::Vela::Toolbox::Scenes {

using Engine::SceneManager;
using Validation::MapValidationTool;

void RegisterToolboxScenes(DesktopFrameSource frameSource) {
    SceneManager::RegisterScene(VelaToolBoxMenu::Scenes[0], BuildMenuScene);
    const struct {
        const std::string& scene;
        const char* tool;
    } unavailable[] = {
        {MapValidationTool::Scenes[0], "地图验证"},
    };
    for (const auto& entry : unavailable) {
        std::string tool = entry.tool;
        SceneManager::RegisterScene(entry.scene, [tool] { BuildUnavailableToolScene(tool); });
    }
    SceneManager::RegisterScene(MapValidationTool::Scenes[1], [frameSource] { BuildValidationToolARScene(frameSource); });
    RecordSceneSettings recording;
    // The recording scenes have the camera device already; the walk comes after it.
    if (frameSource != DesktopFrameSource::Camera) recording.extraFrameSources = AddSyntheticFrameSource;
    RegisterRecordToolScenes(recording);
    RegisterPlaybackScene();
}

}  // namespace Tessel::Vela::Toolbox::Scenes
