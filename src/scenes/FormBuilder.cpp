/*
 * Assembles form controls from game objects and UI components. The controls are positioned through
 * Place, while texts inside a control go through StretchedLabel, which ties them to the control's
 * rectangle. Each builder attaches its objects to the given parent and returns the component or
 * object that the scene goes on to work with; no change handlers are attached here.
 */
#include "scenes/FormBuilder.h"

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "scenes/UiBuilder.h"

namespace Tessel::Vela::Toolbox::Scenes {

using namespace Engine;

namespace {

constexpr Color FieldColor{0.96f, 0.97f, 0.99f, 1};
constexpr Color HintColor{0.55f, 0.57f, 0.62f, 1};

// Fills the parent except for leftInset on the left and 24 units on the right. The label takes no
// raycasts, so pointer hits are left to the control it lies on.
Text* StretchedLabel(GameObject* parent, const std::string& name, const std::string& text, int size, Color color,
                     TextAnchor alignment, float leftInset) {
    Text* label = CreateLabel(parent, name, text, size);
    auto* rect = label->gameObject()->GetComponent<RectTransform>();
    rect->StretchToParent();
    rect->SetOffsetMin({leftInset, 0});
    rect->SetOffsetMax({-24, 0});
    label->color = color;
    label->alignment = alignment;
    label->raycastTarget = false;
    return label;
}

}  // namespace

void Place(GameObject* object, glm::vec2 centre, glm::vec2 size) {
    auto* rect = object->GetComponent<RectTransform>();
    // Labels from CreateLabel already have a RectTransform, while freshly created objects do not,
    // so one is added only when it is missing. Anchors and pivot are left alone.
    if (!rect) rect = object->AddComponent<RectTransform>();
    rect->anchoredPosition = centre;
    rect->sizeDelta = size;
}

GameObject* CreatePanel(GameObject* parent, const std::string& name, Color color) {
    GameObject* panel = GameObject::Create(name, parent);
    panel->AddComponent<RectTransform>()->StretchToParent();
    // With zero alpha no Image is added at all, so the panel only groups its children.
    if (color.a > 0) panel->AddComponent<Image>()->color = color;
    return panel;
}

InputField* CreateInputField(GameObject* parent, const std::string& name, const std::string& placeholder,
                             glm::vec2 centre, glm::vec2 size) {
    GameObject* object = GameObject::Create(name, parent);
    Place(object, centre, size);
    object->AddComponent<Image>()->color = FieldColor;
    auto* field = object->AddComponent<InputField>();
    field->placeholder = StretchedLabel(object, "Placeholder", placeholder, 44, HintColor, TextAnchor::MiddleLeft, 24);
    return field;
}

Toggle* CreateToggle(GameObject* parent, const std::string& name, const std::string& caption, glm::vec2 centre,
                     glm::vec2 size) {
    GameObject* object = GameObject::Create(name, parent);
    Place(object, centre, size);
    auto* toggle = object->AddComponent<Toggle>();
    // The inset grows with the height to clear the check box: at the default height of 100 the
    // caption starts 90 units in.
    StretchedLabel(object, "Label", caption, 42, Color::White(), TextAnchor::MiddleLeft, size.y * 0.9f);
    return toggle;
}

Dropdown* CreateDropdown(GameObject* parent, const std::string& name, const std::string& caption,
                         const std::vector<std::string>& options, glm::vec2 centre, glm::vec2 size) {
    Text* heading = CreateLabel(parent, name + "Caption", caption, 36);
    // At the default height of 100 the caption's centre lies 80 units above the control's. Being
    // 50 high, it starts at 55, which leaves a gap of 5 above the control's top edge at 50. It is
    // a sibling of the dropdown, so hiding the dropdown does not hide it.
    Place(heading->gameObject(), centre + glm::vec2(0, size.y / 2 + 30), {size.x, 50});
    heading->alignment = TextAnchor::MiddleLeft;
    GameObject* object = GameObject::Create(name, parent);
    Place(object, centre, size);
    object->AddComponent<Image>()->color = FieldColor;
    auto* dropdown = object->AddComponent<Dropdown>();
    dropdown->AddOptions(options);
    return dropdown;
}

ScrollingList CreateScrollingList(GameObject* parent, const std::string& areaName, const std::string& listName,
                                  glm::vec2 centre, glm::vec2 size) {
    GameObject* area = GameObject::Create(areaName, parent);
    Place(area, centre, size);
    area->AddComponent<Image>()->color = {0, 0, 0, 0.18f};
    auto* scroll = area->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    GameObject* content = GameObject::Create("Content", area);
    auto* contentRect = content->AddComponent<RectTransform>();
    // Anchored across the full width of the area's top edge, with the pivot at the top, so added
    // height extends downwards and the first entries stay in place.
    contentRect->anchorMin = {0, 1};
    contentRect->anchorMax = {1, 1};
    contentRect->pivot = {0.5f, 1};
    contentRect->sizeDelta = {0, 0};
    scroll->content = contentRect;
    GameObject* list = GameObject::Create(listName, content);
    // The list follows the size of Content, so only Content's height needs setting.
    list->AddComponent<RectTransform>()->StretchToParent();
    return {scroll, list};
}

}  // namespace Tessel::Vela::Toolbox::Scenes
