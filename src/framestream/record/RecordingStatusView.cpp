#include "framestream/record/RecordingStatusView.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framestream/record/RecordClock.h"
#include "localize/LocalizeToolbar.h"

#include <fmt/format.h>

namespace Tessel::Vela::Validation {

namespace {

bool ToggleOn(const LocalizeToolbar& toolbar, std::string_view name) {
    const auto* toggle = toolbar.gameObject()->FindComponentInChildren<Engine::Toggle>(name, true);
    return toggle && toggle->isOn();
}

}  // namespace

std::string RecordingStatusView::RecordingText(double seconds, const std::string& fileName) {
    return fmt::format("● 录制中 {}  {}", RecordClock::Text(seconds), fileName);
}

std::string RecordingStatusView::StoppingText() { return "已关闭“录制”：暂停定位时停止本段录制"; }

std::string RecordingStatusView::WaitingText() { return "录制已开启：关闭“暂停定位”恢复定位时开始录制"; }

std::string RecordingStatusView::FinishedText(const TFSRecordToolbar::FinishedRecording& recording) {
    const char* state = !recording.sidecarWritten ? "保存中" : *recording.sidecarWritten ? "已保存" : "附带数据未写入";
    return fmt::format("{} {}\n时长 {:.1f} s · {} 帧", state, recording.streamPath, recording.seconds,
                       recording.frames);
}

Engine::Color RecordingStatusView::FinishedTextColour(const TFSRecordToolbar::FinishedRecording& recording) {
    return recording.sidecarWritten && !*recording.sidecarWritten ? FailedColour : FinishedColour;
}

void RecordingStatusView::Update() {
    if (!Toolbar) Toolbar = Engine::GameObject::FindObjectOfType<TFSRecordToolbar>(true);
    if (!localize && !lookedForLocalize) {
        localize = Engine::GameObject::FindObjectOfType<LocalizeToolbar>(true);
        lookedForLocalize = static_cast<bool>(localize);
    }
    const TFSRecordToolbar* toolbar = Toolbar.Get();
    if (toolbar && toolbar->IsRecording()) {
        std::string text = RecordingText(toolbar->RecordTime(), toolbar->CurrentFileName());
        // "RecordToggle" switched off while recording stops nothing yet: pausing localization does.
        if (localize && !ToggleOn(*localize, "RecordToggle")) text += "\n" + StoppingText();
        Show(text, RecordingColour);
        return;
    }
    // Stopped: the last recording stays described; a switched-on "RecordToggle" adds when the next one
    // starts.
    const bool waiting = localize && ToggleOn(*localize, "RecordToggle") && ToggleOn(*localize, "ResolveToggle");
    std::string text;
    Engine::Color colour = WaitingColour;
    if (toolbar && toolbar->LastRecording()) {
        text = FinishedText(*toolbar->LastRecording());
        colour = FinishedTextColour(*toolbar->LastRecording());
    }
    if (waiting) text += (text.empty() ? "" : "\n") + WaitingText();
    Show(text, colour);
}

void RecordingStatusView::Show(const std::string& text, Engine::Color colour) {
    shown = text;
    if (Panel && Panel->activeSelf() != !text.empty()) Panel->SetActive(!text.empty());
    if (Label && Label->text() != text) Label->SetText(text);
    if (Label) Label->color = colour;
}

}  // namespace Tessel::Vela::Validation
