// ReplayTimeline: the desk replay's answers along the recording. One mark per answer, placed by its
// frame's time within the open recording and coloured by its status (a Found answer whose pose error
// was measured: by that error): the saved answers of the loaded result slots (rebuilt when the number
// of loaded records changes) and the service's live answers of this replay. Marks are Image children
// of the "Timeline" text's object, placed by anchors: a saved answer's fills the height, or with two
// sets loaded the first set's the lower part and the second's the upper, a gap between them; a live one
// the upper half.
// The summary ("12 个回答，9 个 Found，已回放 4") goes to "TimelineSummary", or to the Timeline text
// without it. Saved answers whose frames lie outside the open recording are only counted ("3 个属于
//其他录制").
//
// Ownership: a member of DeskReplay; the mark objects are children of the timeline's object.
// Thread affinity: main thread.
#pragma once

#include "ar/tracker/VelaTrackerLocalizationStatus.h"
#include "engine/render/Color.h"
#include "engine/scene/Ref.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace Tessel::AR {
class FramePlayer;
}
namespace Tessel::Engine {
class Image;
class Text;
}  // namespace Tessel::Engine

namespace Tessel::Vela::Validation {

class TFSPlaybackToolbar;

class ReplayTimeline {
public:
    // A mark: its place (0..1 of the stream) and its answer's status.
    struct Mark {
        float at = 0;
        AR::VelaTrackerLocalizationStatus status = AR::VelaTrackerLocalizationStatus::UnknownError;
        bool live = false;  // an answer of the service during this replay, not a saved one
        int set = 0;        // the result slot of a saved answer
        double timestamp = 0;
    };
    // Found green, NotFound amber, WakingUp grey-blue, limits and time-outs violet, errors red.
    static Engine::Color StatusColour(AR::VelaTrackerLocalizationStatus status);

    // The texts it draws into; either may be nullptr.
    void Bind(Engine::Text* line, Engine::Text* summary);
    // Remakes the saved answers' marks from the toolbar's loaded slots when their record count changed.
    void Rebuild(const TFSPlaybackToolbar& toolbar);
    // Marks a live answer to the frame of `timestamp`; false (nothing marked) when the player has no
    // open recording.
    bool AddLive(const AR::FramePlayer* player, double timestamp, AR::VelaTrackerLocalizationStatus status);
    // A saved answer of result slot `set` was replayed for the frame of `timestamp`; a time before the
    // last one is a jump back, which starts the count again. The same frame shown again (cued, then
    // played from the start) replays the same answer, which counts once.
    void Replayed(double timestamp, int set);
    // Another recording is open: every mark and count goes, the saved ones are rebuilt for it.
    void Clear();
    void ShowText();
    // Colours the marks of the answer to the frame of `timestamp` (within 1 ms) by its error.
    void ColourByError(double timestamp, Engine::Color colour);

    const std::vector<Mark>& marks() const { return all; }
    // Frame timestamps of the saved answers replayed so far (since the last jump back), in replay order.
    const std::vector<double>& replayed() const { return replayedTimestamps; }

private:
    void AddTick(const Mark& mark);
    void RemoveTicks();
    bool TwoSets() const;

    Engine::Ref<Engine::Text> lineText;
    Engine::Ref<Engine::Text> summaryText;
    std::vector<Mark> all;
    std::vector<Engine::Ref<Engine::Image>> ticks;               // one per mark, in the same order, while drawn
    std::vector<std::pair<double, Engine::Color>> errorColours;  // by frame timestamp, kept over rebuilds
    std::vector<double> replayedTimestamps;
    std::vector<int> replayedSets;  // the slot of each replayed answer, in the same order
    std::size_t marksFromRecords = 0;
    std::size_t foreignRecords = 0;  // loaded answers whose frames are not in the open recording
    int foundMarks = 0;
};

}  // namespace Tessel::Vela::Validation
