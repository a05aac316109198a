#include "engine/ui/Canvas.h"

#include "engine/scene/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Tessel::Engine {

const char* ToString(RenderMode mode) {
    switch (mode) {
    case RenderMode::ScreenSpaceOverlay: return "ScreenSpaceOverlay";
    case RenderMode::ScreenSpaceCamera: return "ScreenSpaceCamera";
    case RenderMode::WorldSpace: return "WorldSpace";
    }
    return "ScreenSpaceOverlay";
}

bool Canvas::isRootCanvas() const {
    const GameObject* parent = gameObject()->parent();
    return !parent || parent->GetComponentInParent<Canvas>(true) == nullptr;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (GameObject* object = gameObject()->parent(); object; object = object->parent())
        if (auto* canvas = object->GetComponent<Canvas>()) root = canvas;
    return root;
}

float Canvas::scaleFactor() const {
    // A scaler on a nested canvas has no effect, because the root's factor is returned first.
    if (!isRootCanvas()) return rootCanvas()->scaleFactor();
    if (renderMode == RenderMode::WorldSpace) return 1.0f;
    const auto* scaler = gameObject()->GetComponent<CanvasScaler>();
    return scaler ? scaler->ScaleFactorFor(glm::vec2(Screen::width(), Screen::height())) : 1.0f;
}

glm::vec2 Canvas::CanvasSize() const {
    if (renderMode == RenderMode::WorldSpace) {
        const auto* rect = gameObject()->GetComponent<RectTransform>();
        return rect ? rect->sizeDelta : glm::vec2(0.0f);
    }
    const float scale = scaleFactor();
    // With a factor of 2, a 1920 by 1080 screen is 960 by 540 units.
    return glm::vec2(Screen::width(), Screen::height()) / (scale > 0 ? scale : 1.0f);
}

std::vector<Canvas*> Canvas::ActiveRootCanvases() {
    std::vector<Canvas*> result;
    for (Canvas* canvas : GameObject::FindObjectsOfType<Canvas>(false))
        if (canvas->enabled() && canvas->isRootCanvas()) result.push_back(canvas);
    // Stable, so canvases with equal sortingOrder keep the order in which the search returned
    // them.
    std::stable_sort(result.begin(), result.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return result;
}

}  // namespace Tessel::Engine
