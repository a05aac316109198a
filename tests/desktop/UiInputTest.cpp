// The pointer and keyboard on the UI controls, without a window: UiInput is fed window points as the
// backend feeds it from SDL events.
#include "UiFixtures.h"

#include "desktop/ui/UiGeometry.h"
#include "desktop/ui/UiInput.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Tessel::Engine;
using namespace Tessel::Engine::Desktop;
using Tessel::Testing::MakeBox;
using Tessel::Testing::MakeCanvas;
using Tessel::Testing::WindowPointIn;
using Tessel::Testing::WindowSize;

// Drives one UiInput against one canvas. Tests place controls in canvas units and turn them into
// window pixels with WindowPointIn, so the scale of half a pixel per unit and the flip of the y
// axis stay out of the test bodies.
class UiInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = MakeCanvas();
        // Must be the size MakeCanvas and WindowPointIn work with, or the points would miss the
        // controls they were computed for.
        input.SetWindowSize(WindowSize);
    }
    // A full click at one point. The pointer does not move between press and release, so it cannot
    // count as a drag.
    void Click(glm::vec2 point) {
        input.PointerMove(point);
        input.PointerDown(point);
        input.PointerUp(point);
    }
    Button* MakeButton(const std::string& name, glm::vec2 centre, int& clicks) {
        auto* button = MakeBox(canvas, name, centre, {400, 120})->AddComponent<Button>();
        // The callback keeps a reference to the caller's counter, so that counter must live for as
        // long as the button can be clicked.
        button->onClick.Add([&clicks] { ++clicks; });
        return button;
    }

    // Declared first so that it is built before the other members and destroyed after them; the
    // objects made in SetUp need a running engine.
    EngineScope engine;
    GameObject* canvas = nullptr;
    UiInput input;
};

TEST_F(UiInputTest, PressAndReleaseOnAButtonClicksItOnce) {
    int clicks = 0;
    Button* button = MakeButton("Ok", {0, 0}, clicks);
    Click(WindowPointIn(button->gameObject()));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), button->gameObject());
    // Beside the button nothing is pressed.
    Click(WindowPointIn(button->gameObject(), {1.2f, 0.5f}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputTest, ReleasingAwayFromTheButtonCancelsTheClick) {
    int clicks = 0;
    Button* button = MakeButton("Ok", {0, 0}, clicks);
    input.PointerDown(WindowPointIn(button->gameObject()));
    // The control is fixed at the press and kept until the release. Where the pointer is at the
    // release decides whether it counts as a click.
    EXPECT_EQ(input.pressedControl(), button);
    input.PointerMove({5, 5});
    input.PointerUp({5, 5});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(input.pressedControl(), nullptr);
}

TEST_F(UiInputTest, TheButtonDrawnOnTopTakesThePressAndAGreyedOutOneTakesNone) {
    int below = 0;
    int above = 0;
    MakeButton("Below", {0, 0}, below);
    // This button spans -100 to 300 and the first one -200 to 200. A tenth of the way in is x =
    // -60, which lies in both.
    Button* top = MakeButton("Above", {100, 0}, above);
    // The overlap belongs to the later sibling, which is drawn over the first.
    Click(WindowPointIn(top->gameObject(), {0.1f, 0.5f}));
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    top->SetInteractable(false);
    Click(WindowPointIn(top->gameObject(), {0.1f, 0.5f}));
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);  // the disabled button still covers the one below
}

TEST_F(UiInputTest, ClickingTheLabelOfAToggleTogglesItWithinItsGroupRules) {
    auto* groupObject = GameObject::Create("Group", canvas);
    // The group fills the canvas, so the toggles' offsets still count from the canvas centre.
    groupObject->AddComponent<RectTransform>()->StretchToParent();
    auto* group = groupObject->AddComponent<ToggleGroup>();
    auto* first = MakeBox(groupObject, "First", {0, 200}, {400, 100})->AddComponent<Toggle>();
    auto* second = MakeBox(groupObject, "Second", {0, -200}, {400, 100})->AddComponent<Toggle>();
    // The label has an image that takes the pointer but no Toggle of its own, so the press has to
    // find its way up to the parent.
    GameObject* label = MakeBox(second->gameObject(), "Label", {0, 0}, {300, 80});
    first->SetGroup(group);
    second->SetGroup(group);
    first->SetIsOn(true);
    Click(WindowPointIn(label));
    EXPECT_TRUE(second->isOn());
    EXPECT_FALSE(first->isOn());
    // The last toggle on in a group that does not allow switching off stays on.
    Click(WindowPointIn(label));
    EXPECT_TRUE(second->isOn());
}

TEST_F(UiInputTest, PressingAndDraggingASliderSetsItsValueAlongItsLength) {
    auto* slider = MakeBox(canvas, "Slider", {0, 0}, {800, 60})->AddComponent<Slider>();
    slider->SetMaxValue(10);
    std::vector<float> seen;
    slider->onValueChanged.Add([&seen](float v) { seen.push_back(v); });
    input.PointerDown(WindowPointIn(slider->gameObject(), {0.25f, 0.5f}));
    // The fraction along the width is scaled to the range: 0.25 of 10 is 2.5.
    EXPECT_NEAR(slider->value(), 2.5f, 1e-4);
    input.PointerMove(WindowPointIn(slider->gameObject(), {0.9f, 0.1f}));
    // Height plays no part while dragging: the pointer is near the lower edge here, and the value
    // follows x alone.
    EXPECT_NEAR(slider->value(), 9.0f, 1e-4);
    input.PointerMove(WindowPointIn(slider->gameObject(), {1.5f, 3.0f}));  // far outside: clamped
    EXPECT_FLOAT_EQ(slider->value(), 10.0f);
    // The release point does not set the value: it lies in the far corner of the window, and the
    // slider stays at 10.
    input.PointerUp({0, 0});
    input.PointerMove(WindowPointIn(slider->gameObject(), {0.0f, 0.5f}));  // released: no more dragging
    EXPECT_FLOAT_EQ(slider->value(), 10.0f);
    // One call for the press and one for each of the two moves while held; the release and the
    // move after it add none.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0], 2.5f, 1e-4);
    EXPECT_NEAR(seen[1], 9.0f, 1e-4);
    EXPECT_EQ(seen[2], 10.0f);
}

TEST_F(UiInputTest, ADropdownOpensItsListAndTheOptionPressedIsChosen) {
    auto* dropdown = MakeBox(canvas, "Dropdown", {0, 300}, {600, 100})->AddComponent<Dropdown>();
    dropdown->AddOptions({"北京", "上海", "深圳"});
    int changes = 0;
    dropdown->onValueChanged.Add([&changes](int) { ++changes; });
    Click(WindowPointIn(dropdown->gameObject()));
    ASSERT_EQ(input.openDropdown(), dropdown);
    // The click left the pointer on the dropdown, which counts as UI while its list is open.
    EXPECT_TRUE(input.PointerOverUi());

    // Rows hang below the dropdown, each as tall as the dropdown: the third is 2.5 heights down.
    const glm::vec2 third = WindowPointIn(dropdown->gameObject(), {0.5f, -2.5f});
    // The dropdown's lower edge is at y = 250, so its rows cover 250 to 150, 150 to 50 and 50 to
    // -50. Going 2.5 heights down gives y = 0, the middle of the third.
    Click(third);
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(input.openDropdown(), nullptr);

    // A press outside the open list closes it and changes nothing.
    Click(WindowPointIn(dropdown->gameObject()));
    ASSERT_EQ(input.openDropdown(), dropdown);
    Click({10, 950});
    EXPECT_EQ(input.openDropdown(), nullptr);
    EXPECT_EQ(dropdown->value(), 2);
}

TEST_F(UiInputTest, TypingGoesToTheFocusedFieldThroughItsRules) {
    auto* field = MakeBox(canvas, "Pin", {0, 0}, {600, 100})->AddComponent<InputField>();
    field->SetContentType(ContentType::IntegerNumber);
    field->SetCharacterLimit(4);
    std::vector<std::string> ended;
    field->onEndEdit.Add([&ended](const std::string& text) { ended.push_back(text); });

    input.TypeText("12");  // not focused yet
    EXPECT_EQ(field->text(), "");
    Click(WindowPointIn(field->gameObject()));
    ASSERT_EQ(input.focusedField(), field);
    // The letter is dropped and the digits around it are kept, giving 12. The next call brings
    // 345, of which 3 and 4 fit and 5 is cut.
    input.TypeText("1a2");
    input.TypeText("345");
    EXPECT_EQ(field->text(), "1234");  // letters refused, cut at four characters
    input.EditKey(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "123");
    // Return ends the edit: the callback gets the final text once and the focus goes, so the 9
    // typed later reaches nothing.
    input.EditKey(KeyCode::Return);
    EXPECT_EQ(ended, (std::vector<std::string>{"123"}));
    EXPECT_EQ(input.focusedField(), nullptr);
    input.TypeText("9");
    EXPECT_EQ(field->text(), "123");
}

TEST_F(UiInputTest, APressElsewhereEndsEditingAndReadOnlyFieldsTakeNoFocus) {
    auto* field = MakeBox(canvas, "Name", {0, 200}, {600, 100})->AddComponent<InputField>();
    std::vector<std::string> ended;
    field->onEndEdit.Add([&ended](const std::string& text) { ended.push_back(text); });
    Click(WindowPointIn(field->gameObject()));
    input.TypeText("测试");
    Click({5, 5});
    // Losing the focus to a press on empty canvas reports the text just as Return does, and once
    // only.
    EXPECT_EQ(ended, (std::vector<std::string>{"测试"}));
    EXPECT_EQ(input.focusedField(), nullptr);

    // Set after the first edit, so the text must survive both the click and the typing that
    // follow.
    field->readOnly = true;
    Click(WindowPointIn(field->gameObject()));
    EXPECT_EQ(input.focusedField(), nullptr);
    input.TypeText("x");
    EXPECT_EQ(field->text(), "测试");
}

// Adds a vertical list of ten buttons to the canvas. The view is 400 units tall and the content
// 1000, which leaves 600 units of scrolling; the expected scroll positions are fractions of that.
class ScrollListTest : public UiInputTest {
protected:
    void SetUp() override {
        // Must come first, since it creates the canvas the view is attached to.
        UiInputTest::SetUp();
        GameObject* view = MakeBox(canvas, "Scroll View", {0, 0}, {600, 400});
        scroll = view->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        GameObject* viewport = MakeBox(view, "Viewport", {0, 0}, {0, 0});
        // The box is made with no size and then stretched, so the viewport takes the size of the
        // scroll view.
        viewport->GetComponent<RectTransform>()->StretchToParent();
        GameObject* content = GameObject::Create("Content", viewport);
        auto* contentRect = content->AddComponent<RectTransform>();
        // Anchors and pivot pin the content to the viewport's top edge, so the list starts at its
        // first row and extends downwards. With the anchors stretched across the width, the 0 in
        // sizeDelta means as wide as the viewport.
        contentRect->anchorMin = {0, 1};
        contentRect->anchorMax = {1, 1};
        contentRect->pivot = {0.5f, 1};
        contentRect->sizeDelta = {0, 1000};
        scroll->viewport = viewport->GetComponent<RectTransform>();
        scroll->content = contentRect;
        // Rows of 100 units from the top of the content; the viewport shows the first four.
        for (int i = 0; i < 10; ++i) {
            GameObject* row = MakeBox(content, "Row" + std::to_string(i), {0, -50.0f - 100.0f * i}, {600, 100});
            auto* rowRect = row->GetComponent<RectTransform>();
            // Moves the anchor to the top centre of the content, because the row offsets above
            // count from there: Row3 is centred 350 down and is the last one in view.
            rowRect->anchorMin = rowRect->anchorMax = {0.5f, 1};
            auto* button = row->AddComponent<Button>();
            // The row number is captured by value, so each button reports its own row and not the
            // loop's last one.
            button->onClick.Add([this, i] { clicked.push_back(i); });
            rows.push_back(row);
        }
    }
    ScrollRect* scroll = nullptr;
    std::vector<GameObject*> rows;
    std::vector<int> clicked;
};

TEST_F(ScrollListTest, RowsOutsideTheViewportCannotBePressed) {
    Click(WindowPointIn(rows[1]));
    EXPECT_EQ(clicked, (std::vector<int>{1}));
    // Row 6 lies below the viewport, over empty canvas: the press falls through to nothing.
    Click(WindowPointIn(rows[6]));
    EXPECT_EQ(clicked, (std::vector<int>{1}));
    // Asks the hit test directly, so the missing click is shown to come from clipping at the
    // viewport and not from the click handling.
    const auto hit = HitTest(WindowPointIn(rows[6]), WindowSize);
    EXPECT_FALSE(hit.has_value());
}

TEST_F(ScrollListTest, TheWheelAndADragScrollTheListAndTheDragPressesNothing) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
    input.Wheel(WindowPointIn(rows[0]), {0, -1});  // one step down the list
    // Position 1 is the top of the list. One wheel step moves the content 80 units of the 600, so
    // the position drops to about 0.867.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 80.0f / 600.0f, 1e-4);

    // Back to the top, so that the drag is measured by itself and not on top of the wheel step.
    scroll->SetVerticalNormalizedPosition(1.0f);
    const glm::vec2 start = WindowPointIn(rows[2]);
    input.PointerDown(start);
    input.PointerMove(start + glm::vec2(0, -50));  // 50 pixels up = 100 canvas units
    input.PointerUp(start + glm::vec2(0, -50));
    // The row moved along with the pointer, so the release is still over the button that was
    // pressed. It is the drag that cancels the click, not leaving the button.
    EXPECT_TRUE(clicked.empty());
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 100.0f / 600.0f, 1e-4);
    // Row 4 moved up into the view and can be pressed now.
    Click(WindowPointIn(rows[4]));
    // Row 4 was centred at y = -250, below the viewport's edge at -200. The drag raised it by 100
    // to -150.
    EXPECT_EQ(clicked, (std::vector<int>{4}));
}

TEST_F(UiInputTest, AButtonUnderADisabledNestedCanvasIsNeitherShownNorPressed) {
    GameObject* popup = GameObject::Create("Popup", canvas);
    popup->AddComponent<RectTransform>()->StretchToParent();
    auto* nested = popup->AddComponent<Canvas>();
    int clicks = 0;
    auto* button = MakeBox(popup, "Ok", {0, 0}, {400, 120})->AddComponent<Button>();
    button->onClick.Add([&clicks] { ++clicks; });
    Click(WindowPointIn(button->gameObject()));
    EXPECT_EQ(clicks, 1);
    // Switches off just the nested canvas, not the object or the button, and that alone must take
    // everything below it out of the hit test.
    nested->SetEnabled(false);
    Click(WindowPointIn(button->gameObject()));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(HitTest(WindowPointIn(button->gameObject()), WindowSize).has_value());
}

TEST_F(UiInputTest, PointerOverUiFollowsRaycastTargets) {
    GameObject* panel = MakeBox(canvas, "Panel", {0, 0}, {200, 200});
    input.PointerMove(WindowPointIn(panel));
    EXPECT_TRUE(input.PointerOverUi());
    input.PointerMove({2, 2});
    EXPECT_FALSE(input.PointerOverUi());
    // The image stays in place but no longer takes the pointer, so the same point counts as empty.
    panel->GetComponent<Image>()->raycastTarget = false;
    input.PointerMove(WindowPointIn(panel));
    EXPECT_FALSE(input.PointerOverUi());
}

TEST_F(UiInputTest, AWorldSpaceCanvasIsPressedThroughTheMainCamera) {
    GameObject* cameraObject = GameObject::Create("Main Camera");
    // Nothing hands this camera to UiInput, so the tag is what marks it as the main one.
    cameraObject->SetTag("MainCamera");
    auto* camera = cameraObject->AddComponent<Camera>();
    // The camera's pixel size has to equal the window size, or its screen points would not match
    // the window points given to the input.
    camera->pixelWidth = static_cast<int>(WindowSize.x);
    camera->pixelHeight = static_cast<int>(WindowSize.y);

    GameObject* panel = GameObject::Create("Panel");
    auto* panelRect = panel->AddComponent<RectTransform>();
    panelRect->sizeDelta = {400, 300};
    panel->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    panel->transform()->SetPosition({0, 0, 5});
    panel->transform()->SetLocalScale(glm::vec3(0.005f));  // 2 x 1.5 metres, 5 metres ahead
    int clicks = 0;
    // At a scale of 0.005 the button is 0.5 m wide and reaches from 0.25 to 0.75 m right of the
    // panel's centre, which leaves the centre itself free for the last click.
    GameObject* buttonObject = MakeBox(panel, "Button", {100, 0}, {100, 100});
    buttonObject->AddComponent<Button>()->onClick.Add([&clicks] { ++clicks; });

    // The button's centre is 0.5 m right of the panel centre, straight ahead of the camera.
    const glm::vec3 screen = camera->WorldToScreenPoint({0.5f, 0, 5});
    // The camera's screen points count y from the bottom and window points from the top, hence the
    // flip.
    const glm::vec2 window{screen.x, WindowSize.y - screen.y};
    Click(window);
    EXPECT_EQ(clicks, 1);
    Click({WindowSize.x / 2, WindowSize.y / 2});  // the panel's centre: no button there
    EXPECT_EQ(clicks, 1);
}

TEST(UiGeometry, DropdownListsOpenUpwardsWhenThereIsNoRoomBelow) {
    // This test has no fixture, so it starts the engine itself before any object is created.
    EngineScope engine;
    GameObject* canvas = MakeCanvas();
    // The dropdown's lower edge is at y = -900 and the canvas ends at -960. Three rows need 300
    // units and only 60 are left, so the list has to open upwards.
    auto* low = MakeBox(canvas, "Low", {0, -850}, {600, 100})->AddComponent<Dropdown>();
    low->AddOptions({"a", "b", "c"});
    const std::vector<Rect> rows = DropdownListRects(*low);
    ASSERT_EQ(rows.size(), 3u);
    const Rect own = low->gameObject()->GetComponent<RectTransform>()->CanvasRect();
    // Canvas y grows upwards, so yMax is the top edge. The options still read from top to bottom:
    // the rows start 200, 100 and 0 units above that edge.
    EXPECT_FLOAT_EQ(rows[2].y, own.yMax());        // the last option sits right above the dropdown
    EXPECT_FLOAT_EQ(rows[0].y, own.yMax() + 200);  // the first one on top
    EXPECT_FLOAT_EQ(rows[0].height, own.height);
}

}  // namespace
