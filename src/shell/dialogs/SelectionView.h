// SelectionView: a choice dialog — a message and a row of buttons — that reports the index (from 0)
// of the pressed button. A press always closes the dialog before any handler runs; then selectEvent
// (bound in the scene) and the one-shot handler given to the last Show are called with the index.
// Every Show clears the one-shot handler, so a handler never answers a later question it was not
// given for.
//
// Set-up happens when the component awakes: build its object inactive, set buttonList, mainText and
// hideOnCreate, then activate it.
//
// Ownership: a component of the dialog's object; buttons and label are weak references.
// Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <functional>
#include <string>
#include <vector>

namespace Tessel::Vela::Toolbox {

using SelectViewEvent = Engine::Event<int>;

struct SelectButtons {
    std::string label;  // the scene's name for the slot; not used by the code
    Engine::Ref<Engine::Button> button;
};

class SelectionView : public Engine::Component {
public:
    bool hideOnCreate = true;
    SelectViewEvent selectEvent;
    std::vector<SelectButtons> buttonList;
    Engine::Ref<Engine::Text> mainText;

    void Show();
    // Sets the message and the captions of the first buttons (extra texts are ignored; buttons
    // beyond the texts keep their captions).
    void Show(const std::string& tipText, const std::vector<std::string>& buttonTexts);
    void Show(const std::string& tipText, const std::vector<std::string>& buttonTexts,
              std::function<void(int)> buttonEvent);
    void Hide();
    // Raises selectEvent, then the one-shot handler; a handler's failure is logged and the other
    // still runs.
    void OnButtonClick(int index);

protected:
    void Awake() override;

private:
    std::function<void(int)> onSelectEvent;
};

}  // namespace Tessel::Vela::Toolbox
