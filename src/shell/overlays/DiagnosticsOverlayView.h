// DiagnosticsOverlayView: draws the AR session's diagnostics overlay into the scene's canvas — the
// messages the session's DiagnosticsController shows now (a missing frame source, a refused location
// permission, a toolbar that was not set up), one per line, oldest first; the panel is hidden while
// there are none. The session is the scene's first one unless set, and is looked for again when it is
// gone (the record scene makes one per recording).
//
// Ownership: a component of an object that stays active (the panel is a child it shows and hides).
// Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <string>

namespace Tessel::AR {
class ARSession;
}
namespace Tessel::Engine {
class GameObject;
class Text;
}  // namespace Tessel::Engine

namespace Tessel::Vela::Toolbox {

class DiagnosticsOverlayView : public Engine::Component {
public:
    Engine::Ref<Engine::Text> Label;
    Engine::Ref<Engine::GameObject> Panel;
    Engine::Ref<AR::ARSession> Session;

    // What the overlay shows this frame; empty when nothing.
    const std::string& CurrentText() const { return shown; }

protected:
    void Update() override;

private:
    std::string shown;
};

}  // namespace Tessel::Vela::Toolbox
