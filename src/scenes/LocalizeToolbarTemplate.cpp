#include "scenes/LocalizeToolbarTemplate.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "scenes/UiBuilder.h"

namespace Tessel::Vela::Toolbox::Scenes {

using namespace Engine;

namespace {

constexpr Color PanelColor{0.0f, 0.0f, 0.0f, 0.42f};  // the scene stays visible through it

// Adds the RectTransform itself, so the object must not have one yet.
RectTransform* Place(GameObject* object, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 position,
                     glm::vec2 size) {
    auto* rect = object->AddComponent<RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->pivot = pivot;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

// A panel with a small text along one side of the canvas, above the toggles and below the scene's
// top panel, so that the middle of the view, where the annotations are judged, stays clear.
void CreateTextPanel(GameObject* canvas, const char* panelName, const char* textName, float anchorX, float width,
                     float height) {
    GameObject* panel = GameObject::Create(panelName, canvas);
    Place(panel, {anchorX, 0}, {anchorX, 0}, {anchorX, 0}, {anchorX == 0 ? 20.0f : -20.0f, 190}, {width, height});
    panel->AddComponent<Image>()->color = PanelColor;
    GameObject* label = GameObject::Create(textName, panel);
    auto* rect = label->AddComponent<RectTransform>();
    rect->StretchToParent();
    rect->SetOffsetMin({16, 16});
    rect->SetOffsetMax({-16, -16});
    auto* text = label->AddComponent<Text>();
    text->fontSize = 22;
    text->alignment = TextAnchor::LowerLeft;
    text->raycastTarget = false;
    panel->SetActive(false);
}

void CreateToggle(GameObject* row, const char* name, const char* caption, int slot, bool on) {
    // Slots are 208 apart and 196 wide, which leaves gaps of 12. Slot 4 runs from 852 to 1048 and
    // still fits the reference width of 1080.
    GameObject* object = GameObject::Create(name, row);
    Place(object, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {20.0f + slot * 208.0f, 0}, {196, 120});
    auto* background = object->AddComponent<Image>();
    background->color = {0.16f, 0.18f, 0.22f, 0.85f};
    auto* toggle = object->AddComponent<Toggle>();
    toggle->targetGraphic = background;
    GameObject* mark = GameObject::Create("Checkmark", object);
    // The mark is a strip 10 units high along the switch's whole bottom edge, not a tick.
    Place(mark, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 10});
    auto* markImage = mark->AddComponent<Image>();
    markImage->color = {0.20f, 0.75f, 1.0f, 1.0f};
    toggle->graphic = markImage;
    Text* label = CreateLabel(object, "Label", caption, 34);
    label->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    label->raycastTarget = false;
    // Set without notifying, so building the toolbar does not count as a user's switch, and after
    // the mark is assigned.
    toggle->SetIsOnWithoutNotify(on);
}

}  // namespace

Prefab LocalizeToolbarTemplate() {
    return Prefab("LocalizeToolbar", [](GameObject* parent) {
        GameObject* canvas = GameObject::Create("LocalizeToolbar", parent);
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>()->sortingOrder = 10;
        auto* scaler = canvas->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1080, 1920};

        CreateTextPanel(canvas, "StatusPanel", "StatusLB", 0, 400, 940);
        CreateTextPanel(canvas, "ExtraPanel", "StatusRB", 1, 260, 460);

        GameObject* indicator = GameObject::Create("StatusIndicator", canvas);
        Place(indicator, {1, 0}, {1, 0}, {1, 0}, {-20, 150}, {1040, 24});
        indicator->AddComponent<Image>()->color = Color::Clear();

        GameObject* row = GameObject::Create("Toggles", canvas);
        Place(row, {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 130});
        CreateToggle(row, "ResolveToggle", "暂停定位", 0, true);
        CreateToggle(row, "StabilizerToggle", "稳定", 1, false);
        CreateToggle(row, "SaveToggle", "保存", 2, false);
        CreateToggle(row, "RecordToggle", "录制", 3, false);
        CreateToggle(row, "Status", "状态", 4, true);
        return canvas;
    });
}

}  // namespace Tessel::Vela::Toolbox::Scenes
