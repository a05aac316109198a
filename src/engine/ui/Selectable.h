// Selectable: the base of controls the user operates (Button, Toggle, Slider, Dropdown, InputField,
// ScrollRect is not one). A control accepts an operation only when it is interactable and active and
// enabled; operations the backend or a test performs go through the same check, so a greyed-out
// button cannot be pressed by a test either.
//
// Ownership: a component of its object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Tessel::Engine {

class Graphic;

class Selectable : public Component {
public:
    bool interactable() const { return interactableFlag; }
    void SetInteractable(bool value) { interactableFlag = value; }

    // Interactable, enabled, and on an object active in the hierarchy.
    bool IsInteractable() const { return interactableFlag && isActiveAndEnabled(); }

    // The graphic that shows the control's state (its background); set in the scene.
    Ref<Graphic> targetGraphic;

private:
    bool interactableFlag = true;
};

}  // namespace Tessel::Engine
