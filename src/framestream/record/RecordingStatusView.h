// RecordingStatusView: the line on screen that says what frame-stream recording is doing, so that a
// map builder sees it without opening a log: while a stream is recorded, a red mark with the elapsed
// time and the file name (and, with "RecordToggle" switched off meanwhile, that it ends when
// localization pauses); while "RecordToggle" of the scene's localize toolbar is on but localization
// is paused, that the recording starts when localization resumes; after a stop, the stream's path,
// length and frame count (and whether its sidecar was written), until the next recording starts.
// With nothing to say the panel is hidden.
//
//   auto* view = holder->AddComponent<RecordingStatusView>();   // on an object that stays active
//   view->Label = text;              // the line
//   view->Panel = panel;             // a child shown and hidden with it (optional)
//   view->Toolbar = recordToolbar;   // optional: else the scene's first record toolbar, once it exists
//
// The texts are pure functions (below) so the record scene can show a finished recording the same way
// after its toolbar is gone. Ownership: a component of a canvas object; the toolbars are weak
// references. Thread affinity: main thread.
#pragma once

#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "framestream/record/TFSRecordToolbar.h"

#include <string>

namespace Tessel::Engine {
class GameObject;
class Text;
}  // namespace Tessel::Engine

namespace Tessel::Vela::Validation {

class LocalizeToolbar;

class RecordingStatusView : public Engine::Component {
public:
    static constexpr Engine::Color RecordingColour{1.0f, 0.25f, 0.22f, 1};
    static constexpr Engine::Color WaitingColour{1.0f, 0.85f, 0.30f, 1};
    static constexpr Engine::Color FinishedColour{1, 1, 1, 1};
    static constexpr Engine::Color FailedColour{1.0f, 0.45f, 0.35f, 1};

    Engine::Ref<Engine::Text> Label;
    Engine::Ref<Engine::GameObject> Panel;
    Engine::Ref<TFSRecordToolbar> Toolbar;

    // "● 录制中 01:05  walk1.tfs".
    static std::string RecordingText(double seconds, const std::string& fileName);
    // What "RecordToggle" on means while localization is paused.
    static std::string WaitingText();
    // What "RecordToggle" switched off means while a recording runs (it ends when localization pauses).
    static std::string StoppingText();
    // "已保存 <path>\n时长 12.4 s · 124 帧" (or saving / sidecar failed).
    static std::string FinishedText(const TFSRecordToolbar::FinishedRecording& recording);
    static Engine::Color FinishedTextColour(const TFSRecordToolbar::FinishedRecording& recording);

    // The line of this frame; empty: nothing to say.
    std::string CurrentText() const { return shown; }

protected:
    void Update() override;

private:
    void Show(const std::string& text, Engine::Color colour);

    Engine::Ref<LocalizeToolbar> localize;
    bool lookedForLocalize = false;
    std::string shown;
};

}  // namespace Tessel::Vela::Validation
