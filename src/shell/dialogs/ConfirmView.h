// ConfirmView: a yes/no confirmation panel. The panel registers itself when it starts (the last one
// started wins) and never hides its own object, only its direct children, so that it stays
// registered while closed. The scene binds its yes and no buttons to Confirm(true) and
// Confirm(false).
//
// Ownership: a component of the panel's object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"

#include <functional>
#include <string>

namespace Tessel::Vela::Toolbox {

class ConfirmView : public Engine::Component {
public:
    Engine::Ref<Engine::Text> Content;

    // Asks `title`; nothing (and no handler call) when no panel is registered.
    static void Open(const std::string& title, std::function<void(bool)> callback);
    // The answer of the yes/no buttons: calls the handler, then closes the registered panel.
    void Confirm(bool val);

    static ConfirmView* Registered() { return confirmView.Get(); }

protected:
    void Start() override;

private:
    void ShowChildren(bool visible) const;

    static inline Engine::Ref<ConfirmView> confirmView;
    std::function<void(bool)> callback;
};

}  // namespace Tessel::Vela::Toolbox
