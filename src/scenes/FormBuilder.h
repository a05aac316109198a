// Builders for the form controls of the scenes (input fields, switches, choice lists, scrolling
// lists, panels), laid out like the labels and buttons of UiBuilder. Positions are in the 1080 x
// 1920 reference units of the screen canvas, from the centre of the parent.
// Thread affinity: main thread (scene builders run in the frame loop's scene-load phase).
#pragma once

#include "engine/render/Color.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"

#include <glm/vec2.hpp>

#include <string>
#include <vector>

namespace Tessel::Vela::Toolbox::Scenes {

// Places an object with a RectTransform at `centre` with `size`.
void Place(Engine::GameObject* object, glm::vec2 centre, glm::vec2 size);

// A panel filling its parent, with a background of `color` (none when fully transparent).
Engine::GameObject* CreatePanel(Engine::GameObject* parent, const std::string& name, Engine::Color color);

// A one-line input field with a placeholder shown while it is empty.
Engine::InputField* CreateInputField(Engine::GameObject* parent, const std::string& name,
                                     const std::string& placeholder, glm::vec2 centre, glm::vec2 size = {760, 120});

// A switch with its caption on the right of the drawn check box.
Engine::Toggle* CreateToggle(Engine::GameObject* parent, const std::string& name, const std::string& caption,
                             glm::vec2 centre, glm::vec2 size = {760, 100});

// A choice list with a caption above it.
Engine::Dropdown* CreateDropdown(Engine::GameObject* parent, const std::string& name, const std::string& caption,
                                 const std::vector<std::string>& options, glm::vec2 centre,
                                 glm::vec2 size = {760, 100});

// A vertically scrolling area; the returned list object sits in the area's "Content", which is
// anchored to the top and whose height the list's owner sets.
struct ScrollingList {
    Engine::ScrollRect* area;
    Engine::GameObject* list;
};
ScrollingList CreateScrollingList(Engine::GameObject* parent, const std::string& areaName, const std::string& listName,
                                  glm::vec2 centre, glm::vec2 size);

}  // namespace Tessel::Vela::Toolbox::Scenes
