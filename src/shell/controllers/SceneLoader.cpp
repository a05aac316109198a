#include "shell/controllers/SceneLoader.h"

#include "engine/scene/SceneManager.h"
#include "shell/controllers/TFSRecordTool.h"
#include "shell/controllers/VelaToolBoxMenu.h"
#include "validation/MapValidationTool.h"

namespace Tessel::Vela::Toolbox {

using Validation::MapValidationTool;

void SceneLoader::LoadScene(const std::string& scene) { Engine::SceneManager::LoadScene(scene); }
void SceneLoader::LoadVelaBoxMenu() { LoadScene(VelaToolBoxMenu::Scenes[0]); }
void SceneLoader::LoadFrameStreamRecordToolMenu() { LoadScene(TFSRecordTool::Scenes[0]); }
void SceneLoader::LoadNrealFrameStreamRecordToolMenu() { LoadScene(TFSRecordTool::Scenes[1]); }
void SceneLoader::LoadRokidFrameStreamRecordToolMenu() { LoadScene(TFSRecordTool::RokidScene); }
void SceneLoader::LoadValidationToolMenu() { LoadScene(MapValidationTool::Scenes[0]); }
void SceneLoader::LoadValidationToolAR() { LoadScene(MapValidationTool::Scenes[1]); }
void SceneLoader::LoadDeskReplayTool() { LoadScene(VelaToolBoxMenu::DeskReplayScene); }

}  // namespace Tessel::Vela::Toolbox
