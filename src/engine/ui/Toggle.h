// Toggle: an on/off switch. SetIsOn changes the state and raises onValueChanged(new state) when it
// changed; SetIsOnWithoutNotify changes it silently. Click() is the user's press: it flips the state
// when the toggle is interactable, but never switches off the last toggle that is on in a group
// that does not allow that. A toggle in a ToggleGroup that turns on turns the others of the group off
// (with their notifications).
//
// Ownership: a component of its object; the group is a weak reference. Thread affinity: main thread.
#pragma once

#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"

namespace Tessel::Engine {

class ToggleGroup;

class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;

    bool isOn() const { return on; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    // The user's press; returns whether it was accepted (not whether the state changed).
    bool Click();

    ToggleGroup* group() const { return toggleGroup.Get(); }
    // Joins a group (nullptr leaves it); joining while on turns the group's other toggles off.
    void SetGroup(ToggleGroup* value);

    // The check mark shown while on; set in the scene.
    Ref<Component> graphic;

protected:
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool value, bool notify);

    bool on = false;
    Ref<ToggleGroup> toggleGroup;
};

}  // namespace Tessel::Engine
