// FrameLoop: the engine's main loop. One Step() runs one frame, in this fixed order of phases:
//
//   Input               hooks only (the input service samples devices here)
//   NetworkCompletions  hooks only (the HTTP Invoker completes finished exchanges here)
//   PendingStarts       Start of components added before this step
//   Update              Update of every enabled, active component
//   LateUpdate          LateUpdate likewise
//   Routines            routine steps waiting for NextFrame, Seconds and WaitUntil
//   CameraRendering     every enabled camera by depth: begin hook, pre-render, draw, post-render, end hook
//   EndOfFrame          routine steps waiting for EndOfFrame
//   DeferredDestroys    objects and components passed to Destroy during the frame
//   SceneLoad           the scene load requested during the frame, if any
//
// Hooks (AddHook) run after the engine's own work of their phase, in the order added; a hook added
// while its phase runs first runs in the next frame. Hooks are for other layers (input, network,
// drawing backends), not for game logic, which belongs in components. Engine::Reset() drops them.
//
// The headless loop is deterministic: time advances by a fixed step (default 1/60 s) per Step().
// The real-clock mode (SetRealClock(true)) measures the step and, with a target frame rate, sleeps
// to keep it; with a maximum step, a longer step (a stall of the process) counts as the maximum, so
// time-driven work such as a playback holds instead of jumping ahead. Run(frames) steps that many frames or until
// Quit(); Run() steps until Quit().
//
// Thread affinity: main thread only. Step() must not be called from inside a frame step.
#pragma once

#include "engine/scene/Event.h"

#include <cstdint>
#include <functional>

namespace Tessel::Engine {

enum class FramePhase {
    Input,
    NetworkCompletions,
    PendingStarts,
    Update,
    LateUpdate,
    Routines,
    CameraRendering,
    EndOfFrame,
    DeferredDestroys,
    SceneLoad,
};
inline constexpr int FramePhaseCount = 10;

const char* ToString(FramePhase phase);

class FrameLoop {
public:
    // Runs one frame step.
    static void Step();
    // Steps `frames` frames, or fewer when Quit() is called; returns the number stepped.
    static std::int64_t Run(std::int64_t frames);
    // Steps until Quit().
    static void Run();
    // Ends Run after the current step; raises Quitting once.
    static void Quit();
    static bool quitRequested();
    // Raised by Quit().
    static Event<>& Quitting();

    // True while Step() runs.
    static bool inFrame();
    // The phase being run (meaningful only while inFrame()).
    static FramePhase currentPhase();

    static EventHandle AddHook(FramePhase phase, std::function<void()> hook);
    static bool RemoveHook(FramePhase phase, EventHandle handle);

    // Simulated step in seconds (> 0); default 1/60.
    static void SetStepSeconds(double seconds);
    static double stepSeconds();
    // Real-clock mode for the desktop; off (simulated) by default.
    static void SetRealClock(bool enabled);
    static bool realClock();
    // Frames per second the real-clock loop aims at; 0 = as fast as possible.
    static void SetTargetFrameRate(int framesPerSecond);
    static int targetFrameRate();
    // Most seconds one real-clock step advances time by; 0 (the default) = no limit.
    static void SetMaximumStepSeconds(double seconds);
    static double maximumStepSeconds();
};

}  // namespace Tessel::Engine
