#include "shell/controllers/VelaToolBoxMenu.h"

#include "engine/platform/Application.h"

namespace Tessel::Vela::Toolbox {

namespace {

void ShowIfSet(const Engine::Ref<Engine::GameObject>& button, bool visible) {
    if (button) button->SetActive(visible);
}

}  // namespace

void VelaToolBoxMenu::Start() {
    const bool onAndroid = Engine::Application::platform() == Engine::RuntimePlatform::Android;
    ShowIfSet(frameStreamRecordButton, enableFrameStreamRecordTool);
    ShowIfSet(nrealFrameStreamRecordButton, enableNrealFrameStreamRecordTool && onAndroid);
    ShowIfSet(rokidFrameStreamRecordButton, enableRokidFrameStreamRecordTool && onAndroid);
    ShowIfSet(validationButton, enableValidationTool);
    ShowIfSet(deskReplayButton, enableDeskReplayTool && Engine::Application::isEditor());
}

}  // namespace Tessel::Vela::Toolbox
