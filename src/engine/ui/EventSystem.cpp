#include "engine/ui/EventSystem.h"

#include "engine/scene/Engine.h"

#include "engine/scene/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <vector>

namespace Tessel::Engine {

namespace {

std::vector<Ref<EventSystem>>& EnabledSystems() {
    static std::vector<Ref<EventSystem>> systems;
    return systems;
}

std::optional<bool> pointerOverride;

}  // namespace

EventSystem* EventSystem::current() {
    auto& systems = EnabledSystems();
    // A system can be gone while its weak reference is still listed, so empty references are
    // removed before the last one is taken.
    std::erase_if(systems, [](const Ref<EventSystem>& system) { return !system; });
    return systems.empty() ? nullptr : systems.back().Get();
}

void EventSystem::OnEnable() { EnabledSystems().emplace_back(this); }

void EventSystem::OnDisable() {
    std::erase_if(EnabledSystems(), [this](const Ref<EventSystem>& system) { return !system || system.Get() == this; });
}

GameObject* EventSystem::RaycastTop(glm::vec2 point) {
    GameObject* top = nullptr;
    // Canvases in drawing order and graphics in tree order: the last hit is drawn on top.
    for (Canvas* canvas : Canvas::ActiveRootCanvases()) {
        // World-space panels are skipped, since a plain screen rectangle does not describe a panel
        // placed in the scene.
        if (canvas->renderMode == RenderMode::WorldSpace) continue;
        for (Graphic* graphic : canvas->gameObject()->GetComponentsInChildren<Graphic>(false)) {
            if (!graphic->raycastTarget || !graphic->isActiveAndEnabled()) continue;
            const auto* rect = graphic->gameObject()->GetComponent<RectTransform>();
            // Later hits overwrite earlier ones, so the loops must run to the end; stopping at the
            // first hit would return the bottommost object.
            if (rect && rect->ScreenRect().Contains(point.x, point.y)) top = graphic->gameObject();
        }
    }
    return top;
}

bool EventSystem::IsPointerOverGameObject() const {
    // Tests whether an override is set, not its value: an override of false also skips the
    // raycast.
    if (pointerOverride) return *pointerOverride;
    return RaycastTop(Input::mousePosition()) != nullptr;
}

void EventSystem::SetPointerOverGameObjectOverride(std::optional<bool> value) { pointerOverride = value; }
void EventSystem::Reset() { pointerOverride.reset(); }

namespace {
// Every engine reset (each test's EngineScope) restores the defaults.
const ResetHandlerRegistration resetRegistration{[] { EventSystem::Reset(); }};
}  // namespace

void EventSystem::EnsureOne() {
    if (current() || GameObject::FindObjectOfType<EventSystem>(true)) return;
    GameObject* events = GameObject::Create("EventSystem");
    events->AddComponent<EventSystem>();
    events->AddComponent<StandaloneInputModule>();
}

}  // namespace Tessel::Engine
