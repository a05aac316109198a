#include "ar/runtime/TesselController.h"

#include "ar/runtime/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"

#include <mutex>

namespace Tessel::AR {

namespace {

struct ControllerState {
    std::mutex mutex;
    std::shared_ptr<DelayedCallbackScheduler> scheduler = std::make_shared<DelayedCallbackScheduler>();
    bool hookInstalled = false;
};

ControllerState& state() {
    static ControllerState instance;
    return instance;
}

// A reset drops the frame hook: the next Initialize adds it again, with a fresh scheduler.
const Engine::ResetHandlerRegistration resetRegistration{[] {
    {
        std::lock_guard lock(state().mutex);
        state().hookInstalled = false;
        state().scheduler = std::make_shared<DelayedCallbackScheduler>();
    }
    Log::resetLogFunc();
}};

}  // namespace

std::shared_ptr<DelayedCallbackScheduler> TesselController::Scheduler() {
    std::lock_guard lock(state().mutex);
    return state().scheduler;
}

void TesselController::Initialize() {
    {
        std::lock_guard lock(state().mutex);
        if (state().hookInstalled) return;
        state().hookInstalled = true;
    }
    Engine::FrameLoop::AddHook(Engine::FramePhase::NetworkCompletions, [] { Scheduler()->RunAll(); });
}

bool TesselController::initialized() {
    std::lock_guard lock(state().mutex);
    return state().hookInstalled;
}

void TesselController::Awake() { Initialize(); }

}  // namespace Tessel::AR
