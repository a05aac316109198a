#include "engine/ui/SafeAreaPlacement.h"

#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Tessel::Engine {

PanelAnchors SafeAreaAnchors(PanelAnchors wanted, bool portrait, const Rect& safeArea, float screenHeight) {
    if (!portrait || screenHeight <= 0) return wanted;
    const float shift = std::clamp((screenHeight - safeArea.yMax()) / screenHeight, 0.0f, 1.0f);
    return {{wanted.min.x, std::max(0.0f, wanted.min.y - shift)}, {wanted.max.x, wanted.max.y - shift}};
}

void PlaceInSafeArea(RectTransform& rect, PanelAnchors wanted) {
    const PanelAnchors anchors =
        SafeAreaAnchors(wanted, Screen::isPortrait(), Screen::safeArea(), static_cast<float>(Screen::height()));
    rect.anchorMin = anchors.min;
    rect.anchorMax = anchors.max;
}

}  // namespace Tessel::Engine
