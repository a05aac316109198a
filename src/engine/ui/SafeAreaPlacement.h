// The one safe-area placement of the panels: in portrait, a panel's anchors move down by the part of
// the screen the safe area leaves out at its top edge (the screen's height less Screen::safeArea()
// .yMax(), over the height), so that a panel meant to reach the top ends where the safe area ends,
// with the lower anchor kept on the screen (no lower than 0); in landscape, and while the screen has
// no height, they stay as given. The bottom inset does not move a panel down: on a phone with a notch
// and a thin home bar the two insets differ, and only the top one covers the panel.
// The panel is laid out in anchor fractions (RectTransform anchors). Main thread (reads Screen).
#pragma once

#include "engine/render/Rect.h"

#include <glm/vec2.hpp>

namespace Tessel::Engine {

class RectTransform;

struct PanelAnchors {
    glm::vec2 min{0.0f};
    glm::vec2 max{1.0f};
};

// Pure: the anchors of a panel meant to lie at `wanted`, for a screen of this orientation, safe area
// (pixels, y up, as Screen::safeArea()) and height (pixels).
PanelAnchors SafeAreaAnchors(PanelAnchors wanted, bool portrait, const Rect& safeArea, float screenHeight);

// Sets the rect's anchors to SafeAreaAnchors of the screen as it is now.
void PlaceInSafeArea(RectTransform& rect, PanelAnchors wanted);

}  // namespace Tessel::Engine
