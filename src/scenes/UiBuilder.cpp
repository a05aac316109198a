#include "scenes/UiBuilder.h"

#include "engine/Camera.h"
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
    camera->AddComponent<Camera>();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();

    GameObject* canvasObject = GameObject::Create(name);
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>();
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    return canvasObject;
}

Text* CreateLabel(GameObject* parent, const std::string& name, const std::string& text, int fontSize) {
    GameObject* object = GameObject::Create(name, parent);
    object->AddComponent<RectTransform>();
    auto* label = object->AddComponent<Text>(text);
    label->fontSize = fontSize;
    label->alignment = TextAnchor::MiddleCenter;
    return label;
}

Button* CreateButton(GameObject* parent, const std::string& name, const std::string& caption,
                     std::function<void()> onClick) {
    GameObject* object = GameObject::Create(name, parent);
    object->AddComponent<RectTransform>()->sizeDelta = {600, 140};
    object->AddComponent<Image>();
    auto* button = object->AddComponent<Button>();
    button->onClick.Add(std::move(onClick));
    CreateLabel(object, "Text", caption);
    return button;
}

}  // namespace Tessel::Vela::Toolbox::Scenes
