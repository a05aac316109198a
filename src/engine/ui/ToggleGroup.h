// ToggleGroup: makes its toggles mutually exclusive — at most one is on. With allowSwitchOff false
// the user cannot switch the last one off.
//
// Ownership: a component of its object; members are weak references. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <vector>

namespace Tessel::Engine {

class Toggle;

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;  // the members that are on
    std::vector<Toggle*> Toggles() const;        // all living members
    void SetAllTogglesOff(bool sendCallback = true);

private:
    friend class Toggle;
    void Register(Toggle* toggle);
    void Unregister(Toggle* toggle);
    void NotifyToggleOn(Toggle* toggle, bool sendCallback);

    std::vector<Ref<Toggle>> members;
};

}  // namespace Tessel::Engine
