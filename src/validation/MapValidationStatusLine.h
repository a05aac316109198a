// What the AR validation scene writes on its status panel, as pure functions of what the tool knows:
// the status line ("Device Model: <model> <deviceModel>\n<source> (<session status>) | Loc (...) |
// Anno (...)") and the guide line under it, which says what is happening and what to press next
// (localization paused at the start, searching, not found, the service failing, located) and whether the placed
// annotations may be judged yet (until the first Found answer they stand where no answer has put them). Pure;
// thread-safe.
#pragma once

#include "ar/frames/MotionTrackingStatus.h"
#include "ar/tracker/VelaTrackerLocalizationStatus.h"
#include "engine/xr/XRSession.h"
#include "primitives/Optional.h"

#include <cstddef>
#include <optional>
#include <string>

namespace Tessel::Vela::Validation {

struct ValidationStatusFacts {
    std::string deviceModelName;  // the system's model name
    std::string deviceModel;      // "(Device = ..., Model = ...)" on Android, else empty
    std::string frameSource;      // the chosen source's name ("Synthetic"), "-" without one
    // The session status: the engine AR layer's session state when that layer drives the session
    // (engineAR; "None" without a session of that layer), else the motion-tracking status or "-".
    bool engineAR = false;
    std::optional<Engine::XR::XRSessionState> engineARState;
    Tessel::Optional<AR::MotionTrackingStatus> tracking;
    Tessel::Optional<bool> clsReady;         // empty: no service; false: configuring; true: configured
    bool localizationOn = false;             // the tracker's EnableLocalization
    Tessel::Optional<bool> annotationReady;  // empty: no set; false: loading; true: placed
};

std::string ValidationStatusLine(const ValidationStatusFacts& facts);

struct ValidationGuideFacts {
    Tessel::Optional<bool> clsReady;
    bool localizationOn = false;
    bool sessionBroken = false;  // no frame source could be opened
    bool located = false;        // a Found answer has been seen
    Tessel::Optional<bool> annotationReady;
    std::size_t placedNodes = 0;
    std::size_t placedRoutes = 0;
    // The status of the latest answer while localizing: a service that fails or cannot place the view
    // is named with what to do, not taken for a search still under way.
    Tessel::Optional<AR::VelaTrackerLocalizationStatus> lastAnswer;
};

// Empty when there is nothing to add (no service and no annotation set).
std::string ValidationGuideLine(const ValidationGuideFacts& facts);

// What the guide says while localization is paused: what to press.
inline constexpr const char* PausedGuide = "定位已暂停：点击下方“暂停定位”开始定位";
// Until the first Found answer the annotations are drawn dimmed under this note.
inline constexpr const char* UnlocatedNote = "尚未定位，暂勿评判";

}  // namespace Tessel::Vela::Validation
