// Steps the headless frame loop until a condition holds. Workers, exchanges and child processes run on
// the wall clock while the loop's clock is simulated, so each frame is followed by a short real pause.
// The limit is only a guard against a hang (scaled for slow builds): a test waits for a positive
// signal that the work ended (a callback came, nothing is pending, the player is idle), never for a
// deadline to pass.
#pragma once

#include "support/TimeScale.h"

#include "engine/scene/FrameLoop.h"

#include <chrono>
#include <concepts>
#include <thread>

namespace Tessel::Testing {

struct StepOptions {
    double limitSeconds = 20;               // on the optimised build
    std::chrono::microseconds pause{1000};  // real time between frames
};

// Steps until `done()` holds; false when it still does not after the limit. `eachFrame` runs before
// every step (a live camera pushes its next picture there).
template <class Done, class EachFrame>
requires std::invocable<EachFrame&>
bool StepUntil(Done&& done, EachFrame&& eachFrame, StepOptions options = {}) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(WallClockLimit(options.limitSeconds)));
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        eachFrame();
        Engine::FrameLoop::Step();
        std::this_thread::sleep_for(options.pause);
    }
    return true;
}

template <class Done> bool StepUntil(Done&& done, StepOptions options = {}) {
    return StepUntil(
        done, [] {}, options);
}

}  // namespace Tessel::Testing
