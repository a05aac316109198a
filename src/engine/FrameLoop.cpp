#include "engine/FrameLoop.h"

#include "engine/Log.h"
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

namespace {

void RunHooks(Detail::EngineContext& context, FramePhase phase) {
    auto& hooks = context.hooks[static_cast<std::size_t>(phase)];
    if (hooks.Empty()) {
        return;
    }
    try {
        hooks.Raise();
    } catch (const std::exception& error) {
        Log::Error("A {} frame hook threw: {}", ToString(phase), error.what());
    } catch (...) {
        Log::Error("A {} frame hook threw an unknown exception", ToString(phase));
    }
}

void Enter(Detail::EngineContext& context, FramePhase phase) { context.phase = phase; }

void AdvanceClock(Detail::EngineContext& context) {
    double step = context.stepSeconds;
    if (context.realClock) {
        const auto now = std::chrono::steady_clock::now();
        if (context.targetFrameRate > 0) {
            const auto frame = std::chrono::duration<double>(1.0 / context.targetFrameRate);
            const auto due = context.lastStepAt + std::chrono::duration_cast<std::chrono::steady_clock::duration>(frame);
            if (context.frameCount > 0 && now < due) {
                std::this_thread::sleep_until(due);
            }
        }
        const auto stepped = std::chrono::steady_clock::now();
        step = context.frameCount == 0 ? context.stepSeconds
                                       : std::chrono::duration<double>(stepped - context.lastStepAt).count();
        context.lastStepAt = stepped;
    }
    context.frameCount += 1;
    context.deltaTime = step;
    context.time += step;
}

}  // namespace

void FrameLoop::Step() {
    Detail::RequireMainThread("FrameLoop::Step");
    auto& context = Context();
    VELA_ENGINE_REQUIRE(!context.inFrame, "FrameLoop::Step called from inside a frame step; let the current "
                                          "step finish (wait a frame in a routine instead)");
    AdvanceClock(context);
    context.inFrame = true;

    Enter(context, FramePhase::Input);
    RunHooks(context, FramePhase::Input);

    Enter(context, FramePhase::NetworkCompletions);
    RunHooks(context, FramePhase::NetworkCompletions);

    Enter(context, FramePhase::PendingStarts);
    context.RunPendingStarts();
    RunHooks(context, FramePhase::PendingStarts);

    Enter(context, FramePhase::Update);
    context.RunUpdates();
    RunHooks(context, FramePhase::Update);

    Enter(context, FramePhase::LateUpdate);
    context.RunLateUpdates();
    RunHooks(context, FramePhase::LateUpdate);

    Enter(context, FramePhase::Routines);
    context.RunRoutines(false);
    RunHooks(context, FramePhase::Routines);

    Enter(context, FramePhase::CameraRendering);
    context.RenderCameras();
    RunHooks(context, FramePhase::CameraRendering);

    Enter(context, FramePhase::EndOfFrame);
    context.RunRoutines(true);
    RunHooks(context, FramePhase::EndOfFrame);

    Enter(context, FramePhase::DeferredDestroys);
    context.DrainDestroys();
    RunHooks(context, FramePhase::DeferredDestroys);

    Enter(context, FramePhase::SceneLoad);
    context.ApplySceneLoad();
    RunHooks(context, FramePhase::SceneLoad);

    context.inFrame = false;
}

std::int64_t FrameLoop::Run(std::int64_t frames) {
    std::int64_t stepped = 0;
    while (stepped < frames && !Context().quit) {
        Step();
        ++stepped;
    }
    return stepped;
}

void FrameLoop::Run() {
    while (!Context().quit) {
        Step();
    }
}

void FrameLoop::Quit() {
    auto& context = Context();
    if (context.quit) {
        return;
    }
    context.quit = true;
    context.quitting.Raise();
}

bool FrameLoop::quitRequested() { return Context().quit; }
Event<>& FrameLoop::Quitting() { return Context().quitting; }
bool FrameLoop::inFrame() { return Context().inFrame; }
FramePhase FrameLoop::currentPhase() { return Context().phase; }

EventHandle FrameLoop::AddHook(FramePhase phase, std::function<void()> hook) {
    Detail::RequireMainThread("FrameLoop::AddHook");
    return Context().hooks[static_cast<std::size_t>(phase)].Add(std::move(hook));
}

bool FrameLoop::RemoveHook(FramePhase phase, EventHandle handle) {
    Detail::RequireMainThread("FrameLoop::RemoveHook");
    return Context().hooks[static_cast<std::size_t>(phase)].Remove(handle);
}

void FrameLoop::SetStepSeconds(double seconds) {
    VELA_ENGINE_REQUIRE(seconds > 0.0, fmt::format("FrameLoop::SetStepSeconds({}): the step must be positive",
                                                   seconds));
    Context().stepSeconds = seconds;
}

double FrameLoop::stepSeconds() { return Context().stepSeconds; }

void FrameLoop::SetRealClock(bool enabled) {
    auto& context = Context();
    context.realClock = enabled;
    context.lastStepAt = std::chrono::steady_clock::now();
}

bool FrameLoop::realClock() { return Context().realClock; }

void FrameLoop::SetTargetFrameRate(int framesPerSecond) { Context().targetFrameRate = std::max(0, framesPerSecond); }

int FrameLoop::targetFrameRate() { return Context().targetFrameRate; }

}  // namespace Tessel::Engine
