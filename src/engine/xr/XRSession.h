// XRSession: the session part of the game engine's own AR layer (beside ARCameraManager): the state
// that layer reports for its AR session, from the availability check through installation to a
// tracking session. This build has no such layer, so a device backend (or a test) plays it with
// SetState; a scene that has the layer holds one below its engine-AR objects.
// Ownership: a component of a scene object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"

#include <string_view>

namespace Tessel::Engine::XR {

enum class XRSessionState {
    None,
    Unsupported,
    CheckingAvailability,
    NeedsInstall,
    Installing,
    Ready,
    SessionInitializing,
    SessionTracking
};

// The state's name as the layer spells it ("None", "SessionTracking", ...).
constexpr std::string_view ToString(XRSessionState state) {
    switch (state) {
    case XRSessionState::None: return "None";
    case XRSessionState::Unsupported: return "Unsupported";
    case XRSessionState::CheckingAvailability: return "CheckingAvailability";
    case XRSessionState::NeedsInstall: return "NeedsInstall";
    case XRSessionState::Installing: return "Installing";
    case XRSessionState::Ready: return "Ready";
    case XRSessionState::SessionInitializing: return "SessionInitializing";
    case XRSessionState::SessionTracking: return "SessionTracking";
    }
    return "None";
}

class XRSession : public Component {
public:
    XRSessionState state() const { return current; }
    void SetState(XRSessionState value) { current = value; }

private:
    XRSessionState current = XRSessionState::None;
};

}  // namespace Tessel::Engine::XR
