// NamePanel: keeps a label facing the camera — every frame (after the updates, so it sees where the
// camera moved to) its object turns so that its forward axis points at the main camera's position.
// Used for the annotation labels of the validation scene. Ownership: a component of the label object.
// Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"

namespace Tessel::Vela::Validation {

class NamePanel : public Engine::Component {
protected:
    void LateUpdate() override;
};

}  // namespace Tessel::Vela::Validation
