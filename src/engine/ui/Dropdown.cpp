/*
 * Keeps the chosen index inside the option list and the caption label in step with it. Both
 * setters go through Set, which clamps, stores, refreshes the caption and only then raises the
 * event, so listeners read the new state. Edits of the list refresh the caption without raising
 * it.
 */
#include "engine/ui/Dropdown.h"

#include "engine/ui/Text.h"

#include <algorithm>

namespace Tessel::Engine {

int Dropdown::Clamp(int v) const {
    // Without this exit the upper bound would be -1, below the lower one, which std::clamp does
    // not allow.
    if (optionList.empty()) return 0;
    return std::clamp(v, 0, static_cast<int>(optionList.size()) - 1);
}

void Dropdown::Set(int v, bool notify) {
    const int next = Clamp(v);
    const bool changed = next != index;
    index = next;
    RefreshShownValue();
    if (changed && notify) onValueChanged.Raise(index);
}

void Dropdown::SetValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

void Dropdown::SetOptions(std::vector<OptionData> value) {
    optionList = std::move(value);
    // Keep the index valid for the new list, silently: the choice was not the user's.
    index = Clamp(index);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    // Appending leaves the index valid; on an empty list it is 0, so the first added option
    // becomes the shown one.
    for (const auto& text : texts) optionList.push_back({text, nullptr});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    optionList.clear();
    index = 0;
    RefreshShownValue();
}

std::string Dropdown::ShownText() const {
    if (optionList.empty()) return {};
    return optionList[static_cast<std::size_t>(index)].text;
}

void Dropdown::RefreshShownValue() {
    if (auto* caption = captionText.Get()) caption->SetText(ShownText());
}

bool Dropdown::Choose(int optionIndex) {
    if (!IsInteractable()) return false;
    SetValue(optionIndex);
    return true;
}

}  // namespace Tessel::Engine
