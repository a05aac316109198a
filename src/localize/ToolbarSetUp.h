// ToolbarSetUp: the set-up that the validation toolbars (localize, record, playback) share. Each
// toolbar keeps the session it is set up with, that session's diagnostics overlay, whether it is ready,
// and the one part of the session it drives; Setup fills them in one call:
//
//   void RecordToolbar::Setup(AR::ARSession* given) {
//       Util::SetUpToolbar(*this, given, {session, diagnostics, isReady}, frameRecorder, SetupFailure);
//   }
//
// The part is the first of its type among the session object's descendants, inactive ones included.
// When the session or the part is missing, or `usable` refuses the part, the toolbar's object goes
// inactive and std::logic_error(failure) is thrown; the references keep what was found (nothing).
// (The start they share: Util::StartStandalone in localize/UtilSession.h, Engine::EventSystem::EnsureOne.)
//
// Thread affinity: main thread only.
#pragma once

#include "ar/session/ARSession.h"
#include "ar/session/DiagnosticsController.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

#include <type_traits>

namespace Tessel::Vela::Validation::Util {

// What a toolbar keeps of the session it is set up with (references to its members).
struct ToolbarLinks {
    Engine::Ref<AR::ARSession>& session;
    Engine::Ref<AR::DiagnosticsController>& diagnostics;
    bool& ready;
};

// Deactivates the toolbar's object and throws std::logic_error(failure).
[[noreturn]] void RefuseToolbarSetup(Engine::Component& toolbar, const char* failure);

template <typename Part> void SetUpToolbar(Engine::Component& toolbar, AR::ARSession* given, ToolbarLinks links,
                                           Engine::Ref<Part>& part, const char* failure,
                                           std::type_identity_t<bool (*)(const Part&)> usable = nullptr) {
    links.ready = false;
    links.session = given;
    links.diagnostics = given ? given->Diagnostics() : nullptr;
    part = given ? given->gameObject()->GetComponentInChildren<Part>(true) : nullptr;
    if (!given || !part || (usable && !usable(*part))) RefuseToolbarSetup(toolbar, failure);
    links.ready = true;
}

}  // namespace Tessel::Vela::Validation::Util
