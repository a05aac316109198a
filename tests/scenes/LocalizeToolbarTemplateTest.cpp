// The localize toolbar's canvas as the AR scene builds it: its answer panels lie along the sides, so the
// middle of the view, where the annotations are judged, stays clear of them.
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "scenes/LocalizeToolbarTemplate.h"

#include <gtest/gtest.h>

namespace {

using namespace Tessel::Engine;

struct Span {
    float left = 0;
    float right = 0;
};

// The horizontal extent of a rectangle anchored at one point of its parent, in parent units.
Span Horizontal(const RectTransform& rect, float parentWidth) {
    EXPECT_EQ(rect.anchorMin.x, rect.anchorMax.x);  // a point anchor, as the template places its panels
    const float anchor = rect.anchorMin.x * parentWidth + rect.anchoredPosition.x;
    const float left = anchor - rect.pivot.x * rect.sizeDelta.x;
    return {left, left + rect.sizeDelta.x};
}

TEST(LocalizeToolbarTemplate, TheAnswerPanelsKeepTheMiddleFifthOfTheViewClear) {
    EngineScope engine;
    GameObject* canvas = Tessel::Vela::Toolbox::Scenes::LocalizeToolbarTemplate().Instantiate();
    constexpr float width = 1080;  // the canvas's reference width
    for (const char* name : {"StatusPanel", "ExtraPanel"}) {
        SCOPED_TRACE(name);
        const GameObject* panel = canvas->FindChild(name, true);
        ASSERT_NE(panel, nullptr);
        const Span span = Horizontal(*panel->GetComponent<RectTransform>(), width);
        EXPECT_GE(span.left, 0.0f);
        EXPECT_LE(span.right, width);
        EXPECT_TRUE(span.right <= 0.4f * width || span.left >= 0.6f * width) << span.left << " to " << span.right;
    }
}

}  // namespace
