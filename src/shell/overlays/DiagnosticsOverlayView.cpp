#include "shell/overlays/DiagnosticsOverlayView.h"

#include "ar/session/ARSession.h"
#include "ar/session/DiagnosticsController.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

namespace Tessel::Vela::Toolbox {

void DiagnosticsOverlayView::Update() {
    if (!Session) Session = Engine::GameObject::FindObjectOfType<AR::ARSession>();
    std::string text;
    if (const AR::ARSession* session = Session.Get()) {
        if (const AR::DiagnosticsController* overlay = session->Diagnostics()) {
            for (const AR::DiagnosticsMessage& message : overlay->VisibleMessages()) {
                text += (text.empty() ? "" : "\n") + message.text;
            }
        }
    }
    shown = std::move(text);
    if (Panel && Panel->activeSelf() != !shown.empty()) Panel->SetActive(!shown.empty());
    if (Label && Label->text() != shown) Label->SetText(shown);
}

}  // namespace Tessel::Vela::Toolbox
