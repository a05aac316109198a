#include "shell/controllers/VelaToolBoxMenu.h"

#include "engine/platform/Application.h"

#include <fmt/format.h>

namespace Tessel::Vela::Toolbox {

namespace {

void ShowIfSet(const Engine::Ref<Engine::GameObject>& button, bool visible) {
    if (button) button->SetActive(visible);
}

}  // namespace

std::string VelaToolBoxMenu::DeskReplayHintFor(Engine::RuntimePlatform platform) {
    using Engine::RuntimePlatform;
    const char* editor = platform == RuntimePlatform::LinuxPlayer     ? "LinuxEditor"
                         : platform == RuntimePlatform::WindowsPlayer ? "WindowsEditor"
                         : platform == RuntimePlatform::OSXPlayer     ? "OSXEditor"
                                                                      : nullptr;
    if (editor == nullptr) return {};
    return fmt::format("在桌面回放录制：vela-toolbox play 录制.tfs\n或以 --platform {} 启动，菜单中会有“桌面回放”",
                       editor);
}

void VelaToolBoxMenu::Start() {
    const bool onAndroid = Engine::Application::platform() == Engine::RuntimePlatform::Android;
    ShowIfSet(frameStreamRecordButton, enableFrameStreamRecordTool);
    ShowIfSet(nrealFrameStreamRecordButton, enableNrealFrameStreamRecordTool && onAndroid);
    ShowIfSet(rokidFrameStreamRecordButton, enableRokidFrameStreamRecordTool && onAndroid);
    ShowIfSet(validationButton, enableValidationTool);
    ShowIfSet(deskReplayButton, enableDeskReplayTool && Engine::Application::isEditor());
    if (Engine::Text* hint = deskReplayHint.Get()) {
        const std::string text = enableDeskReplayTool && !Engine::Application::isEditor()
                                     ? DeskReplayHintFor(Engine::Application::platform())
                                     : std::string();
        hint->SetText(text);
        hint->gameObject()->SetActive(!text.empty());
    }
}

}  // namespace Tessel::Vela::Toolbox
