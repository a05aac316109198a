// FrameStreamRecordControl: what the localize toolbar and the validation tool need of the scene's
// record toolbar, which lives in the frame-stream layer above this one. The record toolbar derives
// from it; the localize toolbar finds it among the scene's objects (inactive ones included) and the
// validation tool sets it up on its session.
//
// Ownership: a component of the record toolbar's object. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"

namespace Tessel::AR {
class ARSession;
}

namespace Tessel::Vela::Validation {

class FrameStreamRecordControl : public Engine::Component {
public:
    // Wires the toolbar to the session before it starts.
    virtual void Setup(AR::ARSession* session) = 0;
    // Starts (true) or stops (false) recording a frame stream with its sidecar.
    virtual void Record(bool on) = 0;
};

}  // namespace Tessel::Vela::Validation
