#include "engine/scene/FrameLoop.h"

#include "engine/detail/EngineContext.h"

#include <fmt/format.h>

namespace Tessel::Engine {

using Detail::Context;

const char* ToString(FramePhase phase) {
    switch (phase) {
    case FramePhase::Input: return "Input";
    case FramePhase::NetworkCompletions: return "NetworkCompletions";
    case FramePhase::PendingStarts: return "PendingStarts";
    case FramePhase::Update: return "Update";
    case FramePhase::LateUpdate: return "LateUpdate";
    case FramePhase::Routines: return "Routines";
    case FramePhase::CameraRendering: return "CameraRendering";
    case FramePhase::EndOfFrame: return "EndOfFrame";
    case FramePhase::DeferredDestroys: return "DeferredDestroys";
    case FramePhase::SceneLoad: return "SceneLoad";
    }
    return "?";
}

void FrameLoop::Step() {
    Detail::RequireMainThread("FrameLoop::Step");
    auto& context = Context();
    VELA_ENGINE_REQUIRE(!context.inFrame(),
                        "FrameLoop::Step called from inside a frame step; let the current "
                        "step finish (wait a frame in a routine instead)");
    context.BeginFrame();
    for (const FramePhase phase :
         {FramePhase::Input, FramePhase::NetworkCompletions, FramePhase::PendingStarts, FramePhase::Update,
          FramePhase::LateUpdate, FramePhase::Routines, FramePhase::CameraRendering, FramePhase::EndOfFrame,
          FramePhase::DeferredDestroys, FramePhase::SceneLoad}) {
        context.RunPhase(phase);
    }
    context.EndFrame();
}

std::int64_t FrameLoop::Run(std::int64_t frames) {
    std::int64_t stepped = 0;
    while (stepped < frames && !Context().quitRequested()) {
        Step();
        ++stepped;
    }
    return stepped;
}

void FrameLoop::Run() {
    while (!Context().quitRequested()) {
        Step();
    }
}

void FrameLoop::Quit() { Context().RequestQuit(); }

bool FrameLoop::quitRequested() { return Context().quitRequested(); }
Event<>& FrameLoop::Quitting() { return Context().quitting(); }
bool FrameLoop::inFrame() { return Context().inFrame(); }
FramePhase FrameLoop::currentPhase() { return Context().phase(); }

EventHandle FrameLoop::AddHook(FramePhase phase, std::function<void()> hook) {
    Detail::RequireMainThread("FrameLoop::AddHook");
    return Context().AddHook(phase, std::move(hook));
}

bool FrameLoop::RemoveHook(FramePhase phase, EventHandle handle) {
    Detail::RequireMainThread("FrameLoop::RemoveHook");
    return Context().RemoveHook(phase, handle);
}

void FrameLoop::SetStepSeconds(double seconds) {
    VELA_ENGINE_REQUIRE(seconds > 0.0,
                        fmt::format("FrameLoop::SetStepSeconds({}): the step must be positive", seconds));
    Context().clock().SetStepSeconds(seconds);
}

double FrameLoop::stepSeconds() { return Context().clock().stepSeconds(); }

void FrameLoop::SetRealClock(bool enabled) { Context().clock().SetRealClock(enabled); }

bool FrameLoop::realClock() { return Context().clock().realClock(); }

void FrameLoop::SetTargetFrameRate(int framesPerSecond) { Context().clock().SetTargetFrameRate(framesPerSecond); }

int FrameLoop::targetFrameRate() { return Context().clock().targetFrameRate(); }

void FrameLoop::SetMaximumStepSeconds(double seconds) {
    VELA_ENGINE_REQUIRE(seconds >= 0.0,
                        fmt::format("FrameLoop::SetMaximumStepSeconds({}): the limit must not be negative", seconds));
    Context().clock().SetMaximumStepSeconds(seconds);
}

double FrameLoop::maximumStepSeconds() { return Context().clock().maximumStepSeconds(); }

}  // namespace Tessel::Engine
