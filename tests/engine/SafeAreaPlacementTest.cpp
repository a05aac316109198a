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
    EXPECT_NEAR(anchors.min.x, min.x, 1e-5);
    EXPECT_NEAR(anchors.min.y, min.y, 1e-5);
    EXPECT_NEAR(anchors.max.x, max.x, 1e-5);
    EXPECT_NEAR(anchors.max.y, max.y, 1e-5);
}

// A safe area on a 1000 x 2000 screen, by its insets at the top and at the bottom (pixels).
Rect Insets(float top, float bottom) { return Rect{0, bottom, 1000, 2000 - top - bottom}; }

TEST(SafeAreaPlacementTest, InPortraitThePanelMovesDownByTheTopInsetAndStaysOnTheScreen) {
    const PanelAnchors top{{0, 0.6f}, {1, 1}};
    const PanelAnchors whole{{0, 0}, {1, 1}};
    const struct {
        const char* what;
        PanelAnchors wanted;
        bool portrait;
        Rect safe;
        float height;
        glm::vec2 min, max;
    } cases[] = {
        {"equal insets", top, true, Insets(100, 100), 2000, {0, 0.55f}, {1, 0.95f}},
        {"a notch and no home bar", top, true, Insets(120, 0), 2000, {0, 0.54f}, {1, 0.94f}},
        {"a home bar and no notch", top, true, Insets(0, 68), 2000, {0, 0.6f}, {1, 1}},
        {"a notch above a thinner home bar", top, true, Insets(94, 34), 2000, {0, 0.553f}, {1, 0.953f}},
        {"no inset", top, true, Insets(0, 0), 2000, {0, 0.6f}, {1, 1}},
        {"landscape", top, false, Insets(120, 40), 2000, {0, 0.6f}, {1, 1}},
        {"no height yet", top, true, Insets(120, 40), 0, {0, 0.6f}, {1, 1}},
        // A panel down to the screen's bottom keeps its lower edge there and loses the inset at the top.
        {"whole screen, unequal insets", whole, true, Insets(100, 40), 2000, {0, 0}, {1, 0.95f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectAnchors(SafeAreaAnchors(c.wanted, c.portrait, c.safe, c.height), c.min, c.max);
    }
}

TEST(SafeAreaPlacementTest, PlacesARectByTheScreenAsItIsNow) {
    EngineScope engine;
    Screen::SetSize(1000, 2000);
    Screen::SetOrientation(ScreenOrientation::Portrait);
    Screen::SetSafeArea(Insets(100, 200));
    auto* rect = GameObject::Create("Panel")->AddComponent<RectTransform>();
    PlaceInSafeArea(*rect, {{0, 0.6f}, {1, 1}});
    EXPECT_FLOAT_EQ(rect->anchorMin.y, 0.55f);
    EXPECT_FLOAT_EQ(rect->anchorMax.y, 0.95f);
}

}  // namespace
}  // namespace Tessel::Engine
