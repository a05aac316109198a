// EventSystem: the UI's event dispatcher of a scene — which object is selected, and whether the
// pointer is over a UI element. current() is the most recently enabled event system. The pointer
// test hits every enabled, raycast-target Graphic on an active object of an active screen canvas
// whose screen rectangle contains Input::mousePosition(); a backend that knows better (the desktop
// window's UI layer) can override the answer with SetPointerOverGameObjectOverride.
//
// Ownership: a component of its object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <glm/vec2.hpp>

#include <optional>

namespace Tessel::Engine {

class GameObject;

class EventSystem : public Component {
public:
    // The most recently enabled event system still enabled, or nullptr.
    static EventSystem* current();
    // Makes an event system (with the standalone input module) when the scenes hold none, active or
    // not, so that a toolbar's controls take input in a scene that brought none of its own.
    static void EnsureOne();

    GameObject* currentSelectedGameObject() const { return selected.Get(); }
    void SetSelectedGameObject(GameObject* object) { selected = object; }

    // True when the pointer is over a UI element (or as the backend's override says).
    bool IsPointerOverGameObject() const;

    // The topmost UI object whose raycast-target graphic contains the screen point, or nullptr.
    static GameObject* RaycastTop(glm::vec2 screenPoint);

    static void SetPointerOverGameObjectOverride(std::optional<bool> value);
    static void Reset();  // drops the override

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Ref<GameObject> selected;
};

// The input module companion of an event system; the desktop backend feeds pointer and keys through
// Input, so this component only marks the object as a complete event dispatcher.
class StandaloneInputModule : public Component {};

}  // namespace Tessel::Engine
