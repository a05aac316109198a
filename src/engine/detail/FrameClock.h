// The frame loop's clock: simulated (a fixed step per frame, deterministic) or real (the measured
// step, optionally held to a target frame rate and to a maximum step). Private to the engine core.
#pragma once

#include <chrono>
#include <cstdint>

namespace Tessel::Engine::Detail {

class FrameClock {
public:
    // One frame step: frame count, delta time and time move on (sleeping for a target frame rate).
    void Advance();

    double time() const { return now; }
    double deltaTime() const { return delta; }
    std::int64_t frameCount() const { return frames; }
    double sinceLevelLoad() const { return now - levelLoadedAt; }
    void MarkLevelLoad() { levelLoadedAt = now; }
    // Wall time since the context started in real-clock mode, frame-loop time otherwise.
    double realtimeSinceStartup() const;

    void SetStepSeconds(double seconds) { step = seconds; }
    double stepSeconds() const { return step; }
    void SetRealClock(bool enabled);
    bool realClock() const { return real; }
    void SetTargetFrameRate(int framesPerSecond) { targetRate = framesPerSecond > 0 ? framesPerSecond : 0; }
    int targetFrameRate() const { return targetRate; }
    void SetMaximumStepSeconds(double seconds) { maximumStep = seconds > 0.0 ? seconds : 0.0; }
    double maximumStepSeconds() const { return maximumStep; }

private:
    double step = 1.0 / 60.0;
    bool real = false;
    int targetRate = 0;
    double maximumStep = 0.0;  // 0: the measured step as it is
    double now = 0.0;
    double delta = 0.0;
    double levelLoadedAt = 0.0;
    std::int64_t frames = 0;
    std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastStepAt = startedAt;
};

}  // namespace Tessel::Engine::Detail
