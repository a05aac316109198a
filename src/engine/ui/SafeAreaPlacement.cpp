#include "engine/ui/SafeAreaPlacement.h"

#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Tessel::Engine {

PanelAnchors SafeAreaAnchors(PanelAnchors wanted, bool portrait, float safeBottom, float screenHeight) {
    if (!portrait || screenHeight <= 0) return wanted;
    const float shift = safeBottom / screenHeight;
    return {{wanted.min.x, std::max(0.0f, wanted.min.y - shift)}, {wanted.max.x, wanted.max.y - shift}};
}

void PlaceInSafeArea(RectTransform& rect, PanelAnchors wanted) {
    const PanelAnchors anchors =
        SafeAreaAnchors(wanted, Screen::isPortrait(), Screen::safeArea().yMin(), static_cast<float>(Screen::height()));
    rect.anchorMin = anchors.min;
    rect.anchorMax = anchors.max;
}

}  // namespace Tessel::Engine
