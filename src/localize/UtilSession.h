// Util (session part): the bare AR session the validation toolbars build for themselves when they run
// on their own, and the standalone start they share.
//
//   CreateARSessionForFramePlayerValidation() builds a session object named
//   "Tessel.Optic.ARSession_<random GUID>" carrying a TesselController and an ARSession, with three
//   children, in order: "VelaTrackerFrameFilter" (off, with its own service settings, not the global
//   ones), "FramePlayer" (off) and "FrameRecorder" (off); the picker takes the first active player
//   and recorder. So the session has no camera of its own: the toolbars switch the player, the
//   recorder and the tracker on when they need them. SessionName() is the name of the session built
//   last (empty before the first call); a toolbar tells its own session from a scene's by it.
//
//   StartStandalone(...) is the first step of a toolbar's start inside the authoring editor: take the
//   scene's session or build one, call the toolbar's Setup with it, and warn when the scene supplied
//   its own session. The not-set-up warning helpers serve a toolbar whose Setup never ran or failed.
//
// Thread affinity: main thread only.
#pragma once

#include "primitives/Optional.h"

#include <functional>
#include <string>
#include <string_view>

namespace Tessel::AR {
class ARSession;
class DiagnosticsController;
}  // namespace Tessel::AR

namespace Tessel::Vela::Validation::Util {

// The name of the session that CreateARSessionForFramePlayerValidation built last.
const Tessel::Optional<std::string>& SessionName();

// Builds a new session object (see above) in the current scene and returns its ARSession.
Tessel::AR::ARSession* CreateARSessionForFramePlayerValidation();

// "{0} is setup using custom session. This tool is not designed to be used in your apps, use at your own risk!"
std::string CustomSessionWarning(std::string_view toolbarTypeName);
// "{0} is present but not correctly setup. Please remove the tool(s) before build. This tool is not
// designed to be used in your apps, use at your own risk!"
std::string NotSetUpWarning(std::string_view toolbarTypeName);

struct StandaloneStartResult {
    Tessel::AR::ARSession* session = nullptr;  // the session used
    bool builtHere = false;                    // made by the factory for this start
    bool customSession = false;                // the scene supplied its own (warning shown)
    bool setupSucceeded = false;               // Setup returned without an error
};

// The standalone start of a toolbar (full type name such as "Tessel.Vela.Validation.LocalizeToolbar"):
//   1. the first active ARSession of the loaded scenes, or a new one from the factory;
//   2. setup(session) — an error it raises is logged and reported in the result, not thrown on;
//   3. when the session's name is not SessionName(): the custom-session warning on the session's
//      diagnostics overlay for `customSessionWarningSeconds` and in the log as a warning.
StandaloneStartResult StartStandalone(std::string_view toolbarTypeName, double customSessionWarningSeconds,
                                      const std::function<void(Tessel::AR::ARSession*)>& setup);

// Logs the not-set-up warning (once, when a toolbar starts without a successful Setup).
void LogNotSetUp(std::string_view toolbarTypeName);
// What the main controls of a not-set-up toolbar do: repeat the warning on the diagnostics overlay
// for 10 seconds; nothing when no overlay is known.
void RepeatNotSetUpWarning(Tessel::AR::DiagnosticsController* diagnostics, std::string_view toolbarTypeName);

}  // namespace Tessel::Vela::Validation::Util
