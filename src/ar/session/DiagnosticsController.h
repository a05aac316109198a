// DiagnosticsController: the session's on-screen diagnostics overlay. EnqueueMessage writes the
// message to the log and shows it for the given number of seconds of frame-loop time; several
// messages show at once, oldest first. VisibleMessages() lists what is on screen now — a scene shows
// it through a canvas strip (shell DiagnosticsOverlayView), and the app's UI dump lists it.
//
// Ownership: a component of the session object (ARSession adds one). Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"

#include <string>
#include <vector>

namespace Tessel::AR {

struct DiagnosticsMessage {
    std::string text;
    double shownAt = 0;  // Time::time() when it was enqueued
    double seconds = 0;  // how long it stays
};

class DiagnosticsController : public Engine::Component {
public:
    void EnqueueMessage(const std::string& message, double seconds);
    // The messages whose time is not over yet, in the order they were enqueued.
    std::vector<DiagnosticsMessage> VisibleMessages() const;
    // Every message on the overlays of all sessions, for the UI dump.
    static std::vector<DiagnosticsMessage> AllVisibleMessages();

private:
    mutable std::vector<DiagnosticsMessage> messages;
};

}  // namespace Tessel::AR
