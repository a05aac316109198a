#include "scenes/MenuScene.h"

#include "engine/Ref.h"
#include "scenes/UiBuilder.h"
#include "shell/PackageInfo.h"
#include "shell/SceneLoader.h"
#include "shell/VelaToolBoxMenu.h"

#include <string>

namespace Tessel::Vela::Toolbox::Scenes {

using namespace Engine;

void BuildMenuScene() {
    GameObject* canvas = CreateScreenCanvas();
    CreateLabel(canvas, "Title", PackageInfo::DisplayName, 56);
    CreateLabel(canvas, "Version", PackageInfo::Version, 28);

    auto* loader = canvas->AddComponent<SceneLoader>();
    Ref<SceneLoader> loaderRef = loader;
    GameObject* buttons = GameObject::Create("Buttons", canvas);
    auto button = [&](const std::string& name, const std::string& caption, void (SceneLoader::*action)()) {
        return CreateButton(buttons, name, caption, [loaderRef, action] {
                   if (loaderRef) (loaderRef.Get()->*action)();
               })->gameObject();
    };

    auto* menu = canvas->AddComponent<VelaToolBoxMenu>();
    menu->frameStreamRecordButton =
        button("FrameStreamRecordButton", "帧流录制", &SceneLoader::LoadFrameStreamRecord);
    menu->nrealFrameStreamRecordButton =
        button("NrealFrameStreamRecordButton", "Nreal 帧流录制", &SceneLoader::LoadNrealFrameStreamRecord);
    menu->rokidFrameStreamRecordButton =
        button("RokidFrameStreamRecordButton", "Rokid 帧流录制", &SceneLoader::LoadRokidFrameStreamRecord);
    menu->validationButton = button("ValidationButton", "地图验证", &SceneLoader::LoadValidation);
}

}  // namespace Tessel::Vela::Toolbox::Scenes
