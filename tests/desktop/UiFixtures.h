// Small UI trees for the desktop tests: a screen canvas scaled from a 1080 x 1920 reference onto a
// 540 x 960 window (half a pixel per unit), and controls placed by their centre in canvas units.
#pragma once

#include "engine/scene/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <glm/vec2.hpp>

#include <string>

namespace Tessel::Testing {

inline constexpr glm::vec2 WindowSize{540, 960};

inline Engine::GameObject* MakeCanvas(const std::string& name = "Canvas") {
    Engine::Screen::SetSize(static_cast<int>(WindowSize.x), static_cast<int>(WindowSize.y));
    if (!Engine::EventSystem::current()) Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    Engine::GameObject* canvas = Engine::GameObject::Create(name);
    canvas->AddComponent<Engine::RectTransform>();
    canvas->AddComponent<Engine::Canvas>();
    auto* scaler = canvas->AddComponent<Engine::CanvasScaler>();
    scaler->uiScaleMode = Engine::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    return canvas;
}

// An object with a RectTransform centred at `centre` (canvas units from the canvas centre) and an
// Image, so that it takes the pointer.
inline Engine::GameObject* MakeBox(Engine::GameObject* parent, const std::string& name, glm::vec2 centre,
                                   glm::vec2 size) {
    Engine::GameObject* object = Engine::GameObject::Create(name, parent);
    auto* rect = object->AddComponent<Engine::RectTransform>();
    rect->anchoredPosition = centre;
    rect->sizeDelta = size;
    object->AddComponent<Engine::Image>();
    return object;
}

// The window point (pixels, upper-left origin, y down) of a canvas-unit offset inside an object's rectangle,
// given as fractions of its width and height from its lower-left corner.
inline glm::vec2 WindowPointIn(const Engine::GameObject* object, glm::vec2 fraction = {0.5f, 0.5f}) {
    const Engine::Rect r = object->GetComponent<Engine::RectTransform>()->ScreenRect();
    return {r.x + r.width * fraction.x, WindowSize.y - (r.y + r.height * fraction.y)};
}

}  // namespace Tessel::Testing
