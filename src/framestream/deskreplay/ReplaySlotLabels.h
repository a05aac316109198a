// ReplaySlotLabels: tells the desk replay's two result sets apart. Each loaded slot's button shows the
// end of its set's name ("…k-results": the end tells sets of one day apart) in the set's colour; the
// legend ("TimelineLegend") names each set with its row on the timeline, and says when it is still
// loading or holds no record; pointing at a slot's button shows the whole name in "SlotTooltip".
// After another recording was opened, which empties the slots (a set's answers belong to the
// recording they were saved for), the legend says so until a set is chosen again.
//
// Ownership: a member of DeskReplay. Thread affinity: main thread.
#pragma once

#include "engine/render/Color.h"
#include "engine/scene/Ref.h"

#include <string>
#include <vector>

namespace Tessel::Engine {
class GameObject;
class Text;
}  // namespace Tessel::Engine

namespace Tessel::Vela::Validation {

class TFSPlaybackToolbar;

class ReplaySlotLabels {
public:
    // Result set 1 cyan, result set 2 magenta.
    static Engine::Color SetColour(int index);
    // `name` when it has at most `keep` characters, else "…" and its last keep - 1 (whole UTF-8 characters).
    static std::string EndOfName(const std::string& name, std::size_t keep);

    void Bind(Engine::Text* legend, Engine::Text* tooltip);
    // Another recording was opened and emptied these slots (from 0), which held the results of
    // `previous`; nothing to say when `slots` is empty.
    void Emptied(const std::vector<int>& slots, const std::string& previous);
    // Follows the toolbar's slots and the pointer; once a frame.
    void Update(const TFSPlaybackToolbar& toolbar);

private:
    Engine::Ref<Engine::Text> legendText;
    Engine::Ref<Engine::Text> tooltipText;
    std::string emptiedNote;  // shown while no slot holds a set
};

}  // namespace Tessel::Vela::Validation
