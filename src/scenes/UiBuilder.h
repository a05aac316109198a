// Small builders for the scenes' interface objects: a screen canvas with its event system, labels and
// buttons with captions. Scene builders use them so that every scene is laid out the same way.
// Thread affinity: main thread (scene builders run in the frame loop's scene-load phase).
#pragma once

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <functional>
#include <string>

namespace Tessel::Vela::Toolbox::Scenes {

// The main camera, the event system and a screen-overlay canvas scaled for a 1080x1920 portrait
// reference; returns the canvas object.
Engine::GameObject* CreateScreenCanvas(const std::string& name = "Canvas");

// A text label under `parent`.
Engine::Text* CreateLabel(Engine::GameObject* parent, const std::string& name, const std::string& text,
                          int fontSize = 40);

// A button under `parent` with a caption child named "Text"; `onClick` runs when it is pressed.
Engine::Button* CreateButton(Engine::GameObject* parent, const std::string& name, const std::string& caption,
                             std::function<void()> onClick);

// A strip that says one thing when there is something to say: `holder` (name, stays active, for the
// component that fills the strip; its rectangle is the caller's to place), the dark strip "<name>Panel"
// filling it (inactive until there is a text) and its label "<name>Text".
struct StatusStrip {
    Engine::GameObject* holder = nullptr;
    Engine::Text* label = nullptr;
    Engine::GameObject* panel = nullptr;

    // Adds a view component with Label and Panel members to the holder, bound to the strip.
    template <class View> View* AddView() {
        View* view = holder->AddComponent<View>();
        view->Label = label;
        view->Panel = panel;
        return view;
    }
};
StatusStrip CreateStatusStrip(Engine::GameObject* parent, const std::string& name, int fontSize);

}  // namespace Tessel::Vela::Toolbox::Scenes
