#include "shell/dialogs/SelectionView.h"

#include "base/Log.h"
#include "engine/scene/GameObject.h"

#include <exception>

namespace Tessel::Vela::Toolbox {

using Engine::Log;

void SelectionView::Awake() {
    Engine::Ref<SelectionView> self = this;
    for (std::size_t i = 0; i < buttonList.size(); ++i) {
        Engine::Button* button = buttonList[i].button.Get();
        if (!button) continue;
        const int index = static_cast<int>(i);
        button->onClick.Add([self, index] {
            if (!self) return;
            self->Hide();
            self->OnButtonClick(index);
        });
    }
    if (hideOnCreate) Hide();
}

void SelectionView::Show() {
    onSelectEvent = nullptr;
    gameObject()->SetActive(true);
}

void SelectionView::Show(const std::string& tipText, const std::vector<std::string>& buttonTexts) {
    Show();
    if (mainText) mainText->SetText(tipText);
    for (std::size_t i = 0; i < buttonList.size() && i < buttonTexts.size(); ++i) {
        Engine::Button* button = buttonList[i].button.Get();
        if (!button) continue;
        if (auto* label = button->gameObject()->GetComponentInChildren<Engine::Text>(true))
            label->SetText(buttonTexts[i]);
    }
}

void SelectionView::Show(const std::string& tipText, const std::vector<std::string>& buttonTexts,
                         std::function<void(int)> buttonEvent) {
    Show(tipText, buttonTexts);
    onSelectEvent = std::move(buttonEvent);
}

void SelectionView::Hide() { gameObject()->SetActive(false); }

void SelectionView::OnButtonClick(int index) {
    try {
        selectEvent.Raise(index);
    } catch (const std::exception& error) {
        Log::Error("SelectionView: a choice handler failed: {}", error.what());
    }
    if (!onSelectEvent) return;
    // The handler may show the dialog again with a new handler: call a copy.
    const auto handler = onSelectEvent;
    try {
        handler(index);
    } catch (const std::exception& error) {
        Log::Error("SelectionView: the answer handler failed: {}", error.what());
    }
}

}  // namespace Tessel::Vela::Toolbox
