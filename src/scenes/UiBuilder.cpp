#include "scenes/UiBuilder.h"

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Tessel::Vela::Toolbox::Scenes {

using namespace Engine;

GameObject* CreateScreenCanvas(const std::string& name) {
    GameObject* camera = GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    auto* view = camera->AddComponent<Camera>();
    view->clearFlags = CameraClearFlags::SolidColor;
    view->backgroundColor = {0.10f, 0.12f, 0.16f, 1.0f};
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();

    GameObject* canvasObject = GameObject::Create(name);
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>();
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    // The whole portrait layout stays on the screen when the window or phone is turned to landscape.
    scaler->screenMatchMode = ScreenMatchMode::Expand;
    return canvasObject;
}

// The box is 1.6 times the font size high: a size of 72 gives 1000 x 115.2.
Text* CreateLabel(GameObject* parent, const std::string& name, const std::string& text, int fontSize) {
    GameObject* object = GameObject::Create(name, parent);
    // One line of the text's size across most of the 1080-unit wide canvas.
    object->AddComponent<RectTransform>()->sizeDelta = {1000.0f, static_cast<float>(fontSize) * 1.6f};
    auto* label = object->AddComponent<Text>(text);
    label->fontSize = fontSize;
    label->alignment = TextAnchor::MiddleCenter;
    return label;
}

Button* CreateButton(GameObject* parent, const std::string& name, const std::string& caption,
                     std::function<void()> onClick) {
    GameObject* object = GameObject::Create(name, parent);
    object->AddComponent<RectTransform>()->sizeDelta = {600, 140};
    object->AddComponent<Image>()->color = {0.18f, 0.45f, 0.90f, 1.0f};
    auto* button = object->AddComponent<Button>();
    button->onClick.Add(std::move(onClick));
    // The caption's object name is relied on elsewhere: the playback bar finds it as "Text" to
    // change its size. Stretching it replaces the label's default width of 1000, which is more
    // than the button's 600.
    Text* label = CreateLabel(object, "Text", caption, 44);
    label->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    return button;
}

StatusStrip CreateStatusStrip(Engine::GameObject* parent, const std::string& name, int fontSize) {
    using namespace Engine;
    GameObject* holder = GameObject::Create(name, parent);
    holder->AddComponent<RectTransform>();
    GameObject* panel = GameObject::Create(name + "Panel", holder);
    panel->AddComponent<RectTransform>()->StretchToParent();
    auto* back = panel->AddComponent<Image>();
    back->color = {0, 0, 0, 0.6f};
    back->raycastTarget = false;
    Text* label = CreateLabel(panel, name + "Text", "", fontSize);
    RectTransform* rect = label->gameObject()->GetComponent<RectTransform>();
    rect->StretchToParent();
    rect->SetOffsetMin({16, 6});
    rect->SetOffsetMax({-16, -6});
    label->alignment = TextAnchor::MiddleLeft;
    label->raycastTarget = false;
    panel->SetActive(false);
    return {holder, label, panel};
}

}  // namespace Tessel::Vela::Toolbox::Scenes
