#include "shell/dialogs/ConfirmView.h"

#include "engine/scene/GameObject.h"

namespace Tessel::Vela::Toolbox {

void ConfirmView::Start() { confirmView = this; }

void ConfirmView::ShowChildren(bool visible) const {
    for (Engine::GameObject* child : gameObject()->children()) child->SetActive(visible);
}

void ConfirmView::Open(const std::string& title, std::function<void(bool)> callback) {
    ConfirmView* view = confirmView.Get();
    if (!view) return;
    if (view->Content) view->Content->SetText(title);
    view->callback = std::move(callback);
    view->ShowChildren(true);
}

void ConfirmView::Confirm(bool val) {
    if (callback) {
        const auto handler = callback;
        handler(val);
    }
    if (ConfirmView* view = confirmView.Get()) view->ShowChildren(false);
}

}  // namespace Tessel::Vela::Toolbox
