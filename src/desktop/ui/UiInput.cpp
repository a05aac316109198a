#include "desktop/ui/UiInput.h"

#include "desktop/ui/UiGeometry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace Tessel::Engine::Desktop {

namespace {

// A press that moves farther than this (window pixels) over a scroll view becomes a scroll drag.
constexpr float dragThreshold = 8.0f;
// Canvas units scrolled per wheel step.
constexpr float wheelStep = 80.0f;

std::optional<glm::vec2> CanvasPointFor(const GameObject& object, glm::vec2 windowPoint, glm::vec2 windowSize) {
    const auto* canvas = object.GetComponentInParent<Canvas>();
    if (!canvas) return std::nullopt;
    const auto mapping = CanvasMapping::For(*canvas->rootCanvas(), windowSize);
    if (!mapping) return std::nullopt;
    return mapping->ToCanvas(windowPoint);
}

}  // namespace

int UiInput::OptionAt(glm::vec2 windowPoint) const {
    const Dropdown* dropdown = dropdownOpen.Get();
    if (!dropdown) return -1;
    const auto point = CanvasPointFor(*dropdown->gameObject(), windowPoint, windowSize);
    if (!point) return -1;
    const std::vector<Rect> rows = DropdownListRects(*dropdown);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Contains(point->x, point->y)) return static_cast<int>(i);
    return -1;
}

void UiInput::DragSlider(glm::vec2 windowPoint) {
    Slider* slider = sliding.Get();
    if (!slider) return;
    const auto located = Locate(*slider->gameObject());
    const auto point = CanvasPointFor(*slider->gameObject(), windowPoint, windowSize);
    if (!located || !point) return;
    const Rect& rect = located->rect;
    float position = 0;
    if (rect.width >= rect.height) {
        position = rect.width > 0 ? (point->x - rect.x) / rect.width : 0.0f;
    } else {
        position = rect.height > 0 ? (point->y - rect.y) / rect.height : 0.0f;
    }
    slider->Drag(std::clamp(position, 0.0f, 1.0f));
}

void UiInput::Unfocus() {
    if (InputField* field = focused.Get()) field->DeactivateInputField();
    focused.Reset();
}

void UiInput::PointerDown(glm::vec2 windowPoint) {
    pointerPosition = windowPoint;
    pressPosition = windowPoint;
    if (dropdownOpen) {
        // An open list takes the press: an option, or anywhere else to close it.
        optionPressed = OptionAt(windowPoint);
        if (optionPressed < 0) {
            dropdownPressedWhileOpen = true;
            dropdownOpen.Reset();
        }
        return;
    }
    const auto hit = HitTest(windowPoint, windowSize);
    Selectable* control = hit ? hit->control : nullptr;
    if (focused && focused.Get() != control) Unfocus();
    if (EventSystem* events = EventSystem::current())
        events->SetSelectedGameObject(control ? control->gameObject() : nullptr);
    if (control && control->IsInteractable()) {
        pressed = control;
        if (auto* slider = dynamic_cast<Slider*>(control)) {
            sliding = slider;
            DragSlider(windowPoint);
        } else if (auto* field = dynamic_cast<InputField*>(control); field && !field->readOnly) {
            focused = field;
            field->ActivateInputField();
        }
    }
    scrollCandidate = hit && !sliding ? hit->scroll : nullptr;
    if (scrollCandidate) {
        if (const auto point = CanvasPointFor(*scrollCandidate->gameObject(), windowPoint, windowSize))
            lastDragCanvasPoint = *point;
    }
}

void UiInput::PointerMove(glm::vec2 windowPoint) {
    pointerPosition = windowPoint;
    if (sliding) {
        DragSlider(windowPoint);
        return;
    }
    if (!scrolling && scrollCandidate && glm::length(windowPoint - pressPosition) > dragThreshold) {
        scrolling = scrollCandidate;
        pressed.Reset();  // a drag over a list scrolls it instead of pressing what it started on
    }
    if (ScrollRect* scroll = scrolling.Get()) {
        if (const auto point = CanvasPointFor(*scroll->gameObject(), windowPoint, windowSize)) {
            const glm::vec2 delta = *point - lastDragCanvasPoint;
            lastDragCanvasPoint = *point;
            scroll->Scroll({delta.x, -delta.y});
        }
        return;
    }
    optionHovered = OptionAt(windowPoint);
    const auto hit = HitTest(windowPoint, windowSize);
    hovered = hit ? hit->control : nullptr;
}

void UiInput::PointerUp(glm::vec2 windowPoint) {
    pointerPosition = windowPoint;
    const Ref<Selectable> released = pressed;
    const int option = optionPressed;
    pressed.Reset();
    sliding.Reset();
    scrolling.Reset();
    scrollCandidate.Reset();
    optionPressed = -1;
    if (dropdownPressedWhileOpen) {
        dropdownPressedWhileOpen = false;
        return;
    }
    if (option >= 0) {
        if (Dropdown* dropdown = dropdownOpen.Get(); dropdown && OptionAt(windowPoint) == option) {
            dropdownOpen.Reset();
            dropdown->Choose(option);
        }
        return;
    }
    Selectable* control = released.Get();
    if (!control) return;
    const auto hit = HitTest(windowPoint, windowSize);
    if (!hit || hit->control != control) return;
    if (auto* button = dynamic_cast<Button*>(control)) {
        button->Click();
    } else if (auto* toggle = dynamic_cast<Toggle*>(control)) {
        toggle->Click();
    } else if (auto* dropdown = dynamic_cast<Dropdown*>(control)) {
        if (dropdown->IsInteractable() && !dropdown->options().empty()) {
            dropdownOpen = dropdown;
            optionHovered = -1;
        }
    }
}

void UiInput::Wheel(glm::vec2 windowPoint, glm::vec2 steps) {
    pointerPosition = windowPoint;
    const auto hit = HitTest(windowPoint, windowSize);
    if (hit && hit->scroll) hit->scroll->Scroll({-steps.x * wheelStep, steps.y * wheelStep});
}

InputField* UiInput::focusedField() const {
    InputField* field = focused.Get();
    return field && field->isFocused() ? field : nullptr;
}

void UiInput::TypeText(std::string_view text) {
    if (InputField* field = focusedField()) field->TypeText(text);
}

void UiInput::EditKey(KeyCode key) {
    if (key == KeyCode::Escape && dropdownOpen) {
        dropdownOpen.Reset();
        return;
    }
    InputField* field = focusedField();
    if (!field) return;
    switch (key) {
    case KeyCode::Backspace: field->Backspace(); break;
    case KeyCode::Return:
        if (field->multiLine) {
            field->TypeText("\n");
        } else {
            focused.Reset();
            field->EndEdit();
        }
        break;
    case KeyCode::Escape: Unfocus(); break;
    default: break;
    }
}

bool UiInput::PointerOverUi() const {
    if (dropdownOpen && OptionAt(pointerPosition) >= 0) return true;
    return HitTest(pointerPosition, windowSize).has_value();
}

void UiInput::Reset() {
    pressed.Reset();
    hovered.Reset();
    sliding.Reset();
    scrollCandidate.Reset();
    scrolling.Reset();
    dropdownOpen.Reset();
    focused.Reset();
    optionPressed = -1;
    optionHovered = -1;
    dropdownPressedWhileOpen = false;
}

}  // namespace Tessel::Engine::Desktop
