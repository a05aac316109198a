// UiInput: the pointer and keyboard of the desktop window applied to the engine's UI controls.
// It receives window events already translated from SDL (window pixels, upper-left origin) and
// operates the controls through their own user operations, so that the controls' rules
// (interactable, read-only, validation, character limit, toggle groups) decide as they do for tests:
//
//   press + release on a Button        Button::Click()
//   press + release on a Toggle        Toggle::Click()
//   press or drag on a Slider          Slider::Drag(position along its longer side)
//   press + release on a Dropdown      opens its option list; a press + release on an option picks it
//                                      (Dropdown::Choose), anywhere else closes the list
//   press on an InputField             focuses it (ActivateInputField); typed text goes to TypeText,
//                                      Backspace to Backspace(), Return to EndEdit() (a line break in
//                                      a multi-line field), Escape or a press elsewhere ends editing
//   wheel over a ScrollRect, or a drag that starts on it (also on a control inside it, which then
//                                      is not pressed)      ScrollRect::Scroll()
//
// A press counts as a click only when the release is over the same control. The object pressed
// becomes the event system's selected object. Objects are held by weak references, so a control
// destroyed by its own click (a scene load) is simply forgotten.
//
// Thread affinity: main thread only.
#pragma once

#include "engine/platform/Input.h"
#include "engine/scene/Ref.h"

#include <glm/vec2.hpp>

#include <string_view>

namespace Tessel::Engine {
class Dropdown;
class InputField;
class ScrollRect;
class Selectable;
class Slider;
}  // namespace Tessel::Engine

namespace Tessel::Engine::Desktop {

class UiInput {
public:
    // The window's drawable size in pixels; hit tests and canvas mappings use it.
    void SetWindowSize(glm::vec2 size) { windowSize = size; }

    void PointerMove(glm::vec2 windowPoint);
    void PointerDown(glm::vec2 windowPoint);
    void PointerUp(glm::vec2 windowPoint);
    // Wheel steps; positive y scrolls towards the top of a list.
    void Wheel(glm::vec2 windowPoint, glm::vec2 steps);
    // Text typed on the keyboard (UTF-8), for the focused input field.
    void TypeText(std::string_view text);
    // An editing key pressed (repeats included): Backspace, Return, Escape.
    void EditKey(KeyCode key);

    // True when the pointer is over a UI element or over an open dropdown list.
    bool PointerOverUi() const;

    // State the painter shows.
    Dropdown* openDropdown() const { return dropdownOpen.Get(); }
    int hoveredOption() const { return optionHovered; }
    // The field being edited (nullptr when none, or when code ended its editing).
    InputField* focusedField() const;
    Selectable* pressedControl() const { return pressed.Get(); }
    Selectable* hoveredControl() const { return hovered.Get(); }
    glm::vec2 pointer() const { return pointerPosition; }

    // Drops focus, presses and the open list (when the scene changes).
    void Reset();

private:
    int OptionAt(glm::vec2 windowPoint) const;
    void DragSlider(glm::vec2 windowPoint);
    void Unfocus();

    glm::vec2 windowSize{1.0f};
    glm::vec2 pointerPosition{-1.0f};
    glm::vec2 pressPosition{0.0f};
    glm::vec2 lastDragCanvasPoint{0.0f};
    Ref<Selectable> pressed;
    Ref<Selectable> hovered;
    Ref<Slider> sliding;
    Ref<ScrollRect> scrollCandidate;  // the scroll view under the press
    Ref<ScrollRect> scrolling;        // the scroll view being dragged
    Ref<Dropdown> dropdownOpen;
    Ref<InputField> focused;
    int optionPressed = -1;
    int optionHovered = -1;
    bool dropdownPressedWhileOpen = false;
};

}  // namespace Tessel::Engine::Desktop
