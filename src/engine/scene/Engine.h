// Engine: the single engine context of the process (one tree, one frame loop, one clock) and its
// reset for tests.
//
// Reset() destroys every object (OnDisable and OnDestroy run, as with Destroy), stops every routine,
// drops pending loads, frame hooks, registered scenes, camera hooks and the render pipeline setting,
// and puts the clock back to frame 0, time 0, with the default step and the simulated clock.
// A service that adds a frame hook once must forget that it did on reset, or it will never be polled
// again. Then it runs the reset handlers that services with process-wide state registered, so that
// their settable values return to defaults too. Handlers survive resets. A service registers its
// handler once, at namespace scope of its source, with a ResetHandlerRegistration:
//
//   namespace { const Engine::ResetHandlerRegistration resetScreen{[] { Screen::Reset(); }}; }
//
// EngineScope is the RAII form for tests: it resets on construction and on destruction.
//
//   TEST(Menu, HidesButtons) { EngineScope engine; ... FrameLoop::Step(); ... }
//
// The thread that calls Reset (or first uses the engine) becomes the main thread.
// Thread affinity: main thread only; not from inside a frame step.
#pragma once

#include <functional>
#include <utility>

namespace Tessel::Engine {

void Reset();

// Registers a handler run at the end of every Reset(), for services with process-wide state.
void AddResetHandler(std::function<void()> handler);

// Registers its handler when constructed: the one way a service hooks into Reset(). Made during
// static initialisation, before any thread but the main one runs (the handler list is built on first
// use, so the order of static initialisation does not matter).
class ResetHandlerRegistration {
public:
    explicit ResetHandlerRegistration(std::function<void()> handler) { AddResetHandler(std::move(handler)); }
    ResetHandlerRegistration(const ResetHandlerRegistration&) = delete;
    ResetHandlerRegistration& operator=(const ResetHandlerRegistration&) = delete;
};

class EngineScope {
public:
    EngineScope() { Reset(); }
    ~EngineScope() { Reset(); }
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;
};

}  // namespace Tessel::Engine
