#include "scenes/ToolboxScenes.h"

#include "engine/scene/SceneManager.h"
#include "scenes/MenuScene.h"
#include "scenes/PlaybackScene.h"
#include "scenes/RecordToolScenes.h"
#include "scenes/ValidationToolARScene.h"
#include "scenes/ValidationToolScene.h"
#include "shell/controllers/VelaToolBoxMenu.h"
#include "validation/MapValidationTool.h"

namespace Tessel::Vela::Toolbox::Scenes {

using Engine::SceneManager;
using Validation::MapValidationTool;

void RegisterToolboxScenes(const Service::NetworkSettings& network, DesktopFrameSource frameSource) {
    SceneManager::RegisterScene(VelaToolBoxMenu::Scenes[0], BuildMenuScene);
    SceneManager::RegisterScene(MapValidationTool::Scenes[0], [network] { BuildValidationToolScene(network); });
    SceneManager::RegisterScene(MapValidationTool::Scenes[1],
                                [frameSource, network] { BuildValidationToolARScene(frameSource, network); });
    RecordSceneSettings recording;
    // The recording scenes have the camera device already; the walk comes after it.
    if (frameSource != DesktopFrameSource::Camera) recording.extraFrameSources = AddSyntheticFrameSource;
    RegisterRecordToolScenes(recording);
    // Reached from the menu: the recording is chosen in the file panel.
    PlaybackSceneSettings playback;
    playback.network = network;
    playback.chooseRecording = true;
    RegisterPlaybackScene(playback);
}

}  // namespace Tessel::Vela::Toolbox::Scenes
