#include "scenes/ToolboxScenes.h"

#include "engine/SceneManager.h"
#include "scenes/MenuScene.h"
#include "scenes/PlaybackScene.h"
#include "scenes/RecordToolScenes.h"
#include "scenes/ValidationToolARScene.h"
#include "scenes/ValidationToolScene.h"
#include "shell/VelaToolBoxMenu.h"
#include "validation/MapValidationTool.h"

namespace Tessel::Vela::Toolbox::Scenes {

using Engine::SceneManager;
using Validation::MapValidationTool;

void RegisterToolboxScenes(DesktopFrameSource frameSource) {
    SceneManager::RegisterScene(VelaToolBoxMenu::Scenes[0], BuildMenuScene);
    SceneManager::RegisterScene(MapValidationTool::Scenes[0], BuildValidationToolScene);
    SceneManager::RegisterScene(MapValidationTool::Scenes[1],
                                [frameSource] { BuildValidationToolARScene(frameSource); });
    RecordSceneSettings recording;
    // The recording scenes have the camera device already; the walk comes after it.
    if (frameSource != DesktopFrameSource::Camera) recording.extraFrameSources = AddSyntheticFrameSource;
    RegisterRecordToolScenes(recording);
    RegisterPlaybackScene();
}

}  // namespace Tessel::Vela::Toolbox::Scenes
