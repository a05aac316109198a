#include "scenes/UnavailableToolScene.h"

#include "engine/Ref.h"
#include "scenes/ToolboxScenes.h"
#include "scenes/UiBuilder.h"
#include "shell/SceneLoader.h"

namespace Tessel::Vela::Toolbox::Scenes {

using namespace Engine;

void BuildUnavailableToolScene(const std::string& toolName) {
    GameObject* canvas = CreateScreenCanvas();
    CreateLabel(canvas, "Title", toolName, 48);
    CreateLabel(canvas, "Message", UnavailableToolText, 36);
    Ref<SceneLoader> loader = canvas->AddComponent<SceneLoader>();
    CreateButton(canvas, "MenuButton", "返回菜单", [loader] {
        if (loader) loader->LoadMenu();
    });
}

}  // namespace Tessel::Vela::Toolbox::Scenes
