/*
 * Implements the switch and its group together, since each calls the other's private methods. A
 * toggle that turns on tells its group, which calls Set(false) on the other members; turning off
 * never calls back into the group, so the exchange ends there. The group holds weak references,
 * and its queries filter out dead ones.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/ToggleGroup.h"

#include <algorithm>

namespace Tessel::Engine {

void Toggle::Set(bool value, bool notify) {
    if (on == value) return;
    on = value;
    if (on) {
        // The others go off before this toggle raises its own event, so its listeners run after
        // the group has been updated.
        if (auto* owner = toggleGroup.Get()) owner->NotifyToggleOn(this, notify);
    }
    if (notify) onValueChanged.Raise(on);
}

void Toggle::SetIsOn(bool value) { Set(value, true); }
void Toggle::SetIsOnWithoutNotify(bool value) { Set(value, false); }

bool Toggle::Click() {
    if (!IsInteractable()) return false;
    if (on) {
        const auto* owner = toggleGroup.Get();
        // The press counts as accepted although nothing changes.
        if (owner && !owner->allowSwitchOff) return true;  // the group keeps one toggle on
    }
    SetIsOn(!on);
    return true;
}

void Toggle::SetGroup(ToggleGroup* value) {
    if (toggleGroup.Get() == value) return;
    if (auto* previous = toggleGroup.Get()) previous->Unregister(this);
    toggleGroup = value;
    if (value) {
        value->Register(this);
        // Joining notifies the toggles it turns off, even if this one was turned on silently.
        if (on) value->NotifyToggleOn(this, true);
    }
}

void Toggle::OnDestroy() {
    if (auto* owner = toggleGroup.Get()) owner->Unregister(this);
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> result;
    for (const auto& member : members)
        if (auto* toggle = member.Get()) result.push_back(toggle);
    return result;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> result;
    for (Toggle* toggle : Toggles())
        if (toggle->isOn()) result.push_back(toggle);
    return result;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    // Toggles() returns a separate list, so a callback that joins or leaves the group does not
    // disturb this loop.
    for (Toggle* toggle : Toggles()) toggle->Set(false, sendCallback);
}

void ToggleGroup::Register(Toggle* toggle) {
    if (std::find(members.begin(), members.end(), Ref<Toggle>(toggle)) == members.end()) members.emplace_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) {
    // Also drops members whose toggle no longer exists.
    std::erase_if(members, [&](const Ref<Toggle>& member) { return member.Get() == toggle || !member; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    for (Toggle* other : Toggles())
        if (other != toggle) other->Set(false, sendCallback);
}

}  // namespace Tessel::Engine
