// DialogPanel: the desktop's modal dialog, drawn with Dear ImGui over the window's last frame: a
// title, the message wrapped to the panel's width, and the buttons `ok`, `cancel` (not shown when
// empty) and `alt` (shown only when not empty). Return answers ok; Escape, cancel and alt answer
// not-ok, as the editor's two-answer dialog does.
//
// RunDialogPanel is synchronous, like RunFilePanel: it runs the window's nested frame loop
// (DesktopBackend::RunModal) until the user answers; closing the window answers not-ok (and ends
// the frame loop). The engine does not step meanwhile.
//
// Thread affinity: main thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace Tessel::Engine::Desktop {

class DesktopBackend;

class DialogPanel {
public:
    DialogPanel(std::string title, std::string message, std::string ok, std::string cancel, std::string alt);

    // Draws one frame of the dialog (within an ImGui frame); true once the user has answered.
    bool Draw(bool escapePressed, bool returnPressed);

    // The answer once given: true for ok; false for cancel, alt or Escape.
    const std::optional<bool>& answer() const { return reply; }
    // Where the cancel button was last drawn (its centre, window pixels), for scripted clicks; none
    // before the first frame or without a cancel button.
    const std::optional<std::pair<float, float>>& cancelButtonCentre() const { return cancelCentre; }

private:
    std::string title, message, ok, cancel, alt;
    std::optional<bool> reply;
    std::optional<std::pair<float, float>> cancelCentre;
};

// Shows the dialog in `backend`'s window; true when the user answered ok.
bool RunDialogPanel(DesktopBackend& backend, const std::string& title, const std::string& message,
                    const std::string& ok, const std::string& cancel, const std::string& alt);

}  // namespace Tessel::Engine::Desktop
