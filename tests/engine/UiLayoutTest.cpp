// Layout rectangles, canvas scaling, grid placement, scrolling and the pointer test of the UI.
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Tessel::Engine {
namespace {

using ::testing::ElementsAre;

class UiLayoutTest : public ::testing::Test {
protected:
    // The screen size comes first, because the rectangles expected below are worked out from 1000
    // by 2000. With no scaler on the canvas, one canvas unit is one pixel.
    void SetUp() override {
        Screen::SetSize(1000, 2000);
        canvasObject = GameObject::Create("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        canvasObject->AddComponent<RectTransform>();
    }
    RectTransform* Panel(const std::string& name, GameObject* parent) {
        return GameObject::Create(name, parent)->AddComponent<RectTransform>();
    }

    EngineScope engine;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(UiLayoutTest, AnchorsPivotAndSizePlaceTheRectangle) {
    RectTransform* top = Panel("TopPanel", canvasObject);
    top->anchorMin = {0, 0.6f};
    top->anchorMax = {1, 1};
    top->sizeDelta = {0, 0};
    // The anchors span 0.6 to 1 of the height 2000, which gives y = 1200 and a height of 800.
    // Sizes add to the anchored span, so a sizeDelta of zero fills it exactly. The y axis points
    // up.
    EXPECT_EQ(top->CanvasRect(), (Rect{0, 1200, 1000, 800}));
    // The local rectangle is measured from the pivot, here the centre, hence minus half of the
    // size.
    EXPECT_EQ(top->rect(), (Rect{-500, -400, 1000, 800}));

    RectTransform* box = Panel("Box", top->gameObject());
    box->anchorMin = box->anchorMax = {1, 1};  // upper-right corner of the panel
    box->pivot = {1, 1};
    box->sizeDelta = {200, 100};
    box->anchoredPosition = {-10, -20};
    // The panel's upper-right corner is (1000, 2000) and the offset moves the pivot to (990,
    // 1980). The pivot is the box's own upper-right corner, so subtracting the size 200 by 100
    // gives (790, 1880).
    EXPECT_EQ(box->CanvasRect(), (Rect{790, 1880, 200, 100}));
}

TEST_F(UiLayoutTest, OffsetsMoveOneEdgeOnly) {
    RectTransform* content = Panel("Content", canvasObject);
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 0};
    // Moving the lower edge has to change both size and anchored position; changing the size alone
    // would keep the upper edge just for this pivot.
    content->SetOffsetMin({0, -1330});  // lower edge 1330 below the top
    EXPECT_EQ(content->offsetMax(), glm::vec2(0, 0));
    EXPECT_EQ(content->CanvasRect(), (Rect{0, 2000 - 1330, 1000, 1330}));
    // The right edge moves 100 to the left, so the width drops to 900 while the left and lower
    // edges stay.
    content->SetOffsetMax({-100, 0});
    EXPECT_EQ(content->CanvasRect(), (Rect{0, 670, 900, 1330}));
}

TEST_F(UiLayoutTest, ScalerWithScreenSizeMatchesWidthHeightOrBlend) {
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {500, 500};
    scaler->matchWidthOrHeight = 0;
    // Matching the width gives 1000 / 500 = 2, and matching the height below gives 2000 / 500 = 4.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    scaler->matchWidthOrHeight = 1;
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 4.0f);
    scaler->matchWidthOrHeight = 0.5f;
    // The blend is made between logarithms: halfway between 2 to the power 1 and 2 to the power 2
    // is 2 to the power 1.5, about 2.83. A plain average would give 3.
    EXPECT_NEAR(canvas->scaleFactor(), 2.8284271f, 1e-5);
    scaler->matchWidthOrHeight = 1;
    // The canvas size is the screen size divided by the factor 4.
    EXPECT_EQ(canvas->CanvasSize(), glm::vec2(250, 500));

    RectTransform* half = Panel("Half", canvasObject);
    half->StretchToParent();
    half->anchorMax = {0.5f, 1};
    EXPECT_EQ(half->CanvasRect(), (Rect{0, 0, 125, 500}));
    // Multiplying by the factor leads back to pixels: 125 by 500 canvas units cover 500 by 2000.
    EXPECT_EQ(half->ScreenRect(), (Rect{0, 0, 500, 2000}));
}

// The screen is 1000 x 2000: a landscape reference is held whole by the width, a portrait one by
// the height, whichever ratio is the smaller; Shrink takes the larger.
TEST_F(UiLayoutTest, ExpandFitsTheWholeReferenceShrinkFillsTheScreen) {
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->matchWidthOrHeight = 0.7f;  // ignored by both modes
    const struct {
        ScreenMatchMode mode;
        glm::vec2 reference;
        float factor;
    } cases[] = {{ScreenMatchMode::Expand, {500, 500}, 2.0f},   {ScreenMatchMode::Expand, {250, 2000}, 1.0f},
                 {ScreenMatchMode::Expand, {2000, 1000}, 0.5f}, {ScreenMatchMode::Shrink, {500, 500}, 4.0f},
                 {ScreenMatchMode::Shrink, {250, 2000}, 4.0f},  {ScreenMatchMode::Shrink, {2000, 1000}, 2.0f}};
    for (const auto& c : cases) {
        scaler->screenMatchMode = c.mode;
        scaler->referenceResolution = c.reference;
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.factor) << c.reference.x << " x " << c.reference.y;
        if (c.mode == ScreenMatchMode::Expand) {  // the reference area lies inside the canvas
            EXPECT_GE(canvas->CanvasSize().x + 1e-3f, c.reference.x);
            EXPECT_GE(canvas->CanvasSize().y + 1e-3f, c.reference.y);
        }
    }
}

TEST_F(UiLayoutTest, GridPlacesActiveChildrenRowByRow) {
    RectTransform* list = Panel("List", canvasObject);
    list->sizeDelta = {700, 1000};
    auto* grid = list->gameObject()->AddComponent<GridLayoutGroup>();
    grid->cellSize = {300, 100};
    grid->spacing = {20, 30};
    grid->padding = {10, 10, 5, 5};
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(Panel("Row" + std::to_string(i), list->gameObject()));
    cells[1]->gameObject()->SetActive(false);  // inactive children take no cell

    // Fields are plain data, so the layout is applied explicitly after they have been set, and
    // again after the constraint changes below.
    grid->SetLayout();
    // The usable width is 700 minus 10 on each side. One spacing is added because the last column
    // has no gap after it, and 700 / 320 is rounded down to 2.
    EXPECT_EQ(grid->ColumnCount(4), 2);  // (680 + 20) / 320
    const Rect area = list->CanvasRect();
    auto cellAt = [&](RectTransform* cell) {
        const Rect r = cell->CanvasRect();
        // Canvas y points up but rows run down, so the distance is taken between the upper edges.
        return glm::vec2(r.x - area.x, area.yMax() - r.yMax());  // offset of the cell's upper-left corner
    };
    EXPECT_EQ(cellAt(cells[0]), glm::vec2(10, 5));
    EXPECT_EQ(cellAt(cells[2]), glm::vec2(330, 5));
    // The second row starts at 5 + 100 + 30 = 135. The inactive cell left no gap, so the fourth
    // panel created is the third one placed.
    EXPECT_EQ(cellAt(cells[3]), glm::vec2(10, 135));
    EXPECT_EQ(cellAt(cells[4]), glm::vec2(330, 135));
    EXPECT_EQ(cells[4]->CanvasRect().width, 300);

    grid->constraint = GridConstraint::FixedColumnCount;
    grid->constraintCount = 1;
    grid->SetLayout();
    // In a single column the last panel is the fourth active one, with three steps of 100 + 30
    // above it.
    EXPECT_EQ(cellAt(cells[4]), glm::vec2(10, 5 + 3 * 130));
}

TEST_F(UiLayoutTest, ScrollPositionIsClampedAndMovesTheContent) {
    RectTransform* view = Panel("ScrollView", canvasObject);
    view->sizeDelta = {400, 500};
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    RectTransform* content = Panel("Content", view->gameObject());
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 1500};
    // The content is 1500 high and the view 500, so 1000 stays hidden. The normalized position
    // runs over that part, from 1 at the top to 0 at the bottom.
    scroll->content = content;
    std::vector<float> seen;
    scroll->onValueChanged.Add([&](glm::vec2 p) { seen.push_back(p.y); });

    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);  // at the top
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(content->CanvasRect().y, view->CanvasRect().y);  // bottom of content in view
    scroll->SetVerticalNormalizedPosition(-2);                       // clamped, unchanged: no event
    scroll->Scroll({0, 500});                                        // half of the hidden 1000 up
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.5f);
    // Two events for three calls: the clamped call found the position already at 0.
    EXPECT_THAT(seen, ElementsAre(0.0f, 0.5f));
}

TEST_F(UiLayoutTest, PointerOverUiFollowsRaycastTargets) {
    auto* events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    EXPECT_EQ(EventSystem::current(), events);
    RectTransform* button = Panel("Button", canvasObject);
    button->sizeDelta = {200, 100};  // centred: x 400..600, y 950..1050
    auto* image = button->gameObject()->AddComponent<Image>();

    Input::SetMousePosition({500, 1000});
    EXPECT_TRUE(events->IsPointerOverGameObject());
    EXPECT_EQ(EventSystem::RaycastTop({500, 1000}), button->gameObject());
    Input::SetMousePosition({100, 100});
    EXPECT_FALSE(events->IsPointerOverGameObject());

    Input::SetMousePosition({500, 1000});
    // The pointer has not moved, so the flag alone decides that the image is no longer hit.
    image->raycastTarget = false;
    EXPECT_FALSE(events->IsPointerOverGameObject());
    image->raycastTarget = true;
    // An inactive canvas takes its children out of the test, even with the image accepting hits
    // again.
    canvasObject->SetActive(false);
    EXPECT_FALSE(events->IsPointerOverGameObject());
    // The override wins over the real test, which would still answer false here.
    EventSystem::SetPointerOverGameObjectOverride(true);
    EXPECT_TRUE(events->IsPointerOverGameObject());
}

TEST_F(UiLayoutTest, LaterCanvasAndLaterSiblingAreOnTop) {
    RectTransform* below = Panel("Below", canvasObject);
    below->gameObject()->AddComponent<Image>();
    RectTransform* above = Panel("Above", canvasObject);
    above->gameObject()->AddComponent<Image>();
    // Both panels keep their default place around the canvas centre, which is the screen point
    // (500, 1000), so they overlap there and the later sibling wins.
    EXPECT_EQ(EventSystem::RaycastTop({500, 1000}), above->gameObject());

    GameObject* overlay = GameObject::Create("Overlay");
    overlay->AddComponent<Canvas>()->sortingOrder = -1;  // drawn first, so below the main canvas
    Panel("Back", overlay)->gameObject()->AddComponent<Image>();
    // The overlay was created later but has the lower sorting order, and sorting order is compared
    // before creation order.
    EXPECT_EQ(EventSystem::RaycastTop({500, 1000}), above->gameObject());
    // Changing the order on a live canvas counts at the next test, with no rebuilding step.
    overlay->GetComponent<Canvas>()->sortingOrder = 5;
    EXPECT_EQ(EventSystem::RaycastTop({500, 1000})->name(), "Back");
}

}  // namespace
}  // namespace Tessel::Engine
