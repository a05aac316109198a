// The one safe-area placement of the panels.
#include "engine/ui/SafeAreaPlacement.h"

#include "engine/platform/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

namespace Tessel::Engine {
namespace {

void ExpectAnchors(const PanelAnchors& anchors, glm::vec2 min, glm::vec2 max) {
    EXPECT_FLOAT_EQ(anchors.min.x, min.x);
    EXPECT_FLOAT_EQ(anchors.min.y, min.y);
    EXPECT_FLOAT_EQ(anchors.max.x, max.x);
    EXPECT_FLOAT_EQ(anchors.max.y, max.y);
}

TEST(SafeAreaPlacementTest, InPortraitThePanelMovesDownByTheBottomInsetAndStaysOnTheScreen) {
    const PanelAnchors top{{0, 0.6f}, {1, 1}};
    ExpectAnchors(SafeAreaAnchors(top, true, 100, 2000), {0, 0.55f}, {1, 0.95f});
    ExpectAnchors(SafeAreaAnchors(top, false, 100, 2000), {0, 0.6f}, {1, 1});  // landscape
    ExpectAnchors(SafeAreaAnchors(top, true, 100, 0), {0, 0.6f}, {1, 1});      // no height yet
    ExpectAnchors(SafeAreaAnchors(top, true, 0, 2000), {0, 0.6f}, {1, 1});     // no inset
    // A panel down to the screen's bottom keeps its lower edge there and loses the inset at the top.
    ExpectAnchors(SafeAreaAnchors({{0, 0}, {1, 1}}, true, 100, 2000), {0, 0}, {1, 0.95f});
}

TEST(SafeAreaPlacementTest, PlacesARectByTheScreenAsItIsNow) {
    EngineScope engine;
    Screen::SetSize(1000, 2000);
    Screen::SetOrientation(ScreenOrientation::Portrait);
    Screen::SetSafeArea(Rect{0, 200, 1000, 1700});
    auto* rect = GameObject::Create("Panel")->AddComponent<RectTransform>();
    PlaceInSafeArea(*rect, {{0, 0.6f}, {1, 1}});
    EXPECT_FLOAT_EQ(rect->anchorMin.y, 0.5f);
    EXPECT_FLOAT_EQ(rect->anchorMax.y, 0.9f);
}

}  // namespace
}  // namespace Tessel::Engine
