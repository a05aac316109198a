// Dropdown: a choice among options. value is the index of the chosen option, kept within the option
// list (0 when the list is empty); SetValue raises onValueChanged(new index) when the index changed.
// The caption label, when set, shows the chosen option's text after RefreshShownValue() (which
// SetValue and option changes call). Choose() is the user's pick and is refused when not
// interactable.
//
// Ownership: a component of its object; caption label weak. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"

#include <memory>
#include <string>
#include <vector>

namespace Tessel::Engine {

class Text;
class Texture2D;

struct OptionData {
    std::string text;
    std::shared_ptr<Texture2D> image;
};

class Dropdown : public Selectable {
public:
    Event<int> onValueChanged;
    Ref<Text> captionText;

    const std::vector<OptionData>& options() const { return optionList; }
    void SetOptions(std::vector<OptionData> value);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();

    int value() const { return index; }
    void SetValue(int v);
    void SetValueWithoutNotify(int v);

    // The text of the chosen option, or empty without options.
    std::string ShownText() const;
    void RefreshShownValue();

    // The user's pick of an option; returns whether it was accepted.
    bool Choose(int optionIndex);

private:
    int Clamp(int v) const;
    void Set(int v, bool notify);

    std::vector<OptionData> optionList;
    int index = 0;
};

}  // namespace Tessel::Engine
