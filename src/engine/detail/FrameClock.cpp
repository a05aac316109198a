/*
 * Advances frame time by a fixed step, or by measured wall time when the real clock is on.
 */
#include "engine/detail/FrameClock.h"

#include <algorithm>
#include <thread>

namespace Tessel::Engine::Detail {

void FrameClock::Advance() {
    double seconds = step;
    if (real) {
        const auto before = std::chrono::steady_clock::now();
        if (targetRate > 0) {
            const auto frame = std::chrono::duration<double>(1.0 / targetRate);
            // At a target of 50 a frame lasts 20 ms; if 12 ms have passed, the thread sleeps for
            // the other 8.
            const auto due = lastStepAt + std::chrono::duration_cast<std::chrono::steady_clock::duration>(frame);
            if (frames > 0 && before < due) {
                std::this_thread::sleep_until(due);
            }
        }
        const auto stepped = std::chrono::steady_clock::now();
        // The first frame has no earlier one to measure from.
        seconds = frames == 0 ? step : std::chrono::duration<double>(stepped - lastStepAt).count();
        if (maximumStep > 0.0) seconds = std::min(seconds, maximumStep);
        lastStepAt = stepped;
    }
    frames += 1;
    delta = seconds;
    now += seconds;
}

double FrameClock::realtimeSinceStartup() const {
    if (!real) {
        return now;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
}

void FrameClock::SetRealClock(bool enabled) {
    real = enabled;
    // Restarts the measurement, so time spent before the switch does not enter the next step.
    lastStepAt = std::chrono::steady_clock::now();
}

}  // namespace Tessel::Engine::Detail
