// TesselController: the AR engine's controller component, carried by every session object. It makes
// sure the engine is set up for the process: the AR layer's frame scheduler (Scheduler()) runs once
// per frame on the main thread, in the frame loop's network-completions phase, so that results of
// background work (engine log lines routed with Log::setLogFuncWithScheduler, loaded files) arrive
// there. An engine Reset() drops that hook; the next controller or session installs it again.
//
// Ownership: a component of the session object. Thread affinity: main thread only (Scheduler() is
// thread-safe).
#pragma once

#include "ar/runtime/DelayedCallbackScheduler.h"
#include "engine/scene/Component.h"

#include <memory>

namespace Tessel::AR {

class TesselController : public Engine::Component {
public:
    // The AR layer's main-thread scheduler; any thread may schedule on it.
    static std::shared_ptr<DelayedCallbackScheduler> Scheduler();
    // Installs the per-frame run of the scheduler when it is not installed yet. Idempotent.
    static void Initialize();
    static bool initialized();

protected:
    void Awake() override;
};

}  // namespace Tessel::AR
