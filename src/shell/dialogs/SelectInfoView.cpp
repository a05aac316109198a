#include "shell/dialogs/SelectInfoView.h"

#include "engine/scene/GameObject.h"

namespace Tessel::Vela::Toolbox {

namespace {

void SetCaption(Engine::Button& button, const std::string& caption) {
    if (auto* label = button.gameObject()->GetComponentInChildren<Engine::Text>(true)) label->SetText(caption);
}

}  // namespace

void SelectInfoView::ShowInfo(const std::string& title, const PageInfo& page, const std::vector<ButtonInfo>& infos,
                              bool hide) {
    for (const auto& slot : ButtonList) {
        if (!slot) continue;
        slot->gameObject()->SetActive(false);
        slot->onClick.Clear();
    }
    for (Engine::Button* arrow : {ButtonControlLeft.Get(), ButtonControlRight.Get()}) {
        if (!arrow) continue;
        arrow->onClick.Clear();
        arrow->SetInteractable(false);
    }
    gameObject()->SetActive(true);
    if (Text) Text->SetText(title);

    Engine::Ref<Engine::GameObject> view = gameObject();
    for (std::size_t i = 0; i < infos.size() && i < ButtonList.size(); ++i) {
        Engine::Button* slot = ButtonList[i].Get();
        if (!slot) continue;
        slot->gameObject()->SetActive(true);
        SetCaption(*slot, infos[i].text);
        if (infos[i].click) slot->onClick.Add(infos[i].click);
        if (hide)
            slot->onClick.Add([view] {
                if (view) view->SetActive(false);
            });
    }
    if (ButtonControlMiddle)
        SetCaption(*ButtonControlMiddle, std::to_string(page.index) + "/" + std::to_string(page.tatal));
    if (page.tatal < 2) return;
    if (ButtonControlLeft) {
        ButtonControlLeft->SetInteractable(page.index > 1);
        if (page.left) ButtonControlLeft->onClick.Add(page.left);
    }
    if (ButtonControlRight) {
        ButtonControlRight->SetInteractable(page.index < page.tatal);
        if (page.right) ButtonControlRight->onClick.Add(page.right);
    }
}

}  // namespace Tessel::Vela::Toolbox
