// GlobalConfig: the session state that outlives scene loads — the sign-in (access record and token)
// and the chosen localization target — for the life of the process. Nothing of it is written to
// disk; a new process starts signed out.
//
//   signed out --sign-in--> signed in --choice--> target chosen --on-site answer--> AR validation
//        ^                                                                              |
//        +-------------------------- sign-out ------ (back to the menu, still signed in)+
//
// A session is signed in while AccessInfo holds a value; Token is set and emptied together with it
// (SignIn / SignOut keep the two in step). SelectedConfig is never null: replaced with a new record
// at each choice, and with a new all-empty one at sign-out.
//
// Thread affinity: main thread only; nothing is locked.
#pragma once

#include "primitives/Optional.h"
#include "service/account/AccessInfo.h"
#include "service/catalogue/MapValidationToolConfig.h"

#include <memory>
#include <string>

namespace Tessel::Engine {
class JsonWriter;
}

namespace Tessel::Vela::Toolbox {

class GlobalConfig {
public:
    GlobalConfig() = delete;

    static inline Optional<Service::AccessInfo> AccessInfo;
    static inline Optional<std::string> Token;
    // True when the user answered that the test does not happen on site: the tracker may then
    // localize without the device's own frame stream as a fallback.
    static inline bool AllowNoTfsRemote = false;
    static inline std::shared_ptr<const MapValidationToolConfig> SelectedConfig =
        std::make_shared<const MapValidationToolConfig>();

    static bool SignedIn() { return AccessInfo.OnSome(); }
    // Stores a sign-in; an empty access record or token stays empty.
    static void SignIn(Optional<Service::AccessInfo> access, Optional<std::string> token);
    // Forgets the sign-in and the choice.
    static void SignOut();
    // Stores a new choice.
    static void Select(MapValidationToolConfig config);

    // The session as one JSON object, for the UI dump: {"signedIn", "allowNoTfsRemote", "service":
    // {"name", "appId", "serverAddress"} or null, "annotation": {"id", "name"} or null,
    // "addressReplacement": text or null}. No key, secret or token.
    static void Describe(Engine::JsonWriter& out);

    // Back to the state at process start (tests).
    static void Reset();
};

}  // namespace Tessel::Vela::Toolbox
