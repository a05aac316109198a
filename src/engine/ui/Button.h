// Button: raises onClick when pressed. Click() is the press of the backend and of tests; it does
// nothing when the button is not interactable, disabled or inactive.
//
// Ownership: a component of its object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace Tessel::Engine {

class Button : public Selectable {
public:
    Event<> onClick;

    // Presses the button; returns whether the press was accepted.
    bool Click();
};

}  // namespace Tessel::Engine
