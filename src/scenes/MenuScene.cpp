#include "scenes/MenuScene.h"

#include "engine/scene/Ref.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "scenes/UiBuilder.h"
#include "shell/controllers/PackageInfo.h"
#include "shell/controllers/SceneLoader.h"
#include "shell/controllers/VelaToolBoxMenu.h"

#include <string>

namespace Tessel::Vela::Toolbox::Scenes {

using namespace Engine;

void BuildMenuScene() {
    GameObject* canvas = CreateScreenCanvas();
    // Title and version near the top, the tool buttons in one centred column below them.
    auto placeAtTop = [](Text* label, float fromTop) {
        auto* rect = label->gameObject()->GetComponent<RectTransform>();
        rect->anchorMin = rect->anchorMax = {0.5f, 1.0f};
        rect->anchoredPosition = {0.0f, -fromTop};
    };
    placeAtTop(CreateLabel(canvas, "Title", PackageInfo::DisplayName, 72), 420);
    placeAtTop(CreateLabel(canvas, "Version", PackageInfo::Version, 32), 520);

    auto* loader = canvas->AddComponent<SceneLoader>();
    Ref<SceneLoader> loaderRef = loader;
    GameObject* buttons = GameObject::Create("Buttons", canvas);
    auto* column = buttons->AddComponent<RectTransform>();
    column->sizeDelta = {720, 5 * 150 + 4 * 40};
    column->anchoredPosition = {0, -160};
    auto* grid = buttons->AddComponent<GridLayoutGroup>();
    grid->constraint = GridConstraint::FixedColumnCount;
    grid->constraintCount = 1;
    grid->cellSize = {720, 150};
    grid->spacing = {0, 40};
    auto button = [&](const std::string& name, const std::string& caption, void (SceneLoader::*action)()) {
        return CreateButton(buttons, name, caption,
                            [loaderRef, action] {
                                if (loaderRef) (loaderRef.Get()->*action)();
                            })
            ->gameObject();
    };

    auto* menu = canvas->AddComponent<VelaToolBoxMenu>();
    menu->frameStreamRecordButton = button("FrameStreamRecordButton", "帧流录制", &SceneLoader::LoadFrameStreamRecord);
    menu->nrealFrameStreamRecordButton =
        button("NrealFrameStreamRecordButton", "Nreal 帧流录制", &SceneLoader::LoadNrealFrameStreamRecord);
    menu->rokidFrameStreamRecordButton =
        button("RokidFrameStreamRecordButton", "Rokid 帧流录制", &SceneLoader::LoadRokidFrameStreamRecord);
    menu->validationButton = button("ValidationButton", "地图验证", &SceneLoader::LoadValidation);
    menu->deskReplayButton = button("DeskReplayButton", "桌面回放", &SceneLoader::LoadDeskReplay);
    // Below the buttons: how to replay at a desk where the menu has no entry for it.
    Text* hint = CreateLabel(canvas, "DeskReplayHint", "", 30);
    auto* hintRect = hint->gameObject()->GetComponent<RectTransform>();
    hintRect->anchorMin = hintRect->anchorMax = {0.5f, 0.0f};
    hintRect->anchoredPosition = {0.0f, 180.0f};
    hintRect->sizeDelta = {960, 100};
    hint->alignment = TextAnchor::MiddleCenter;
    hint->color = {0.75f, 0.78f, 0.82f, 1.0f};
    hint->raycastTarget = false;
    menu->deskReplayHint = hint;
}

}  // namespace Tessel::Vela::Toolbox::Scenes
