/*
 * Shows a named tool's title, a fixed message and one button that returns to the menu through a
 * SceneLoader placed on the same canvas.
 */
#include "scenes/UnavailableToolScene.h"

#include "engine/Ref.h"
#include "engine/ui/RectTransform.h"
#include "scenes/ToolboxScenes.h"
#include "scenes/UiBuilder.h"
#include "shell/SceneLoader.h"

namespace Tessel::Vela::Toolbox::Scenes {

using namespace Engine;

void BuildUnavailableToolScene(const std::string& toolName) {
    GameObject* canvas = CreateScreenCanvas();
    CreateLabel(canvas, "Title", toolName, 64)->gameObject()->GetComponent<RectTransform>()->anchoredPosition = {0, 260};
    CreateLabel(canvas, "Message", UnavailableToolText, 40)->gameObject()->GetComponent<RectTransform>()->anchoredPosition = {0, 120};
    // The button's callback captures a Ref and tests it first, so a press without a live loader
    // does nothing.
    Ref<SceneLoader> loader = canvas->AddComponent<SceneLoader>();
    CreateButton(canvas, "MenuButton", "返回菜单", [loader] {
        if (loader) loader->LoadMenu();
    })->gameObject()->GetComponent<RectTransform>()->anchoredPosition = {0, -120};
}

}  // namespace Tessel::Vela::Toolbox::Scenes
