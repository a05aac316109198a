// Time: the frame loop's clock. In the default (simulated) mode every frame step advances time by
// the fixed step of FrameLoop (1/60 s unless set), so runs are deterministic; in real-clock mode the
// step is the measured time since the previous step. Values are seconds as double.
//
// time() and deltaTime() are those of the current (or last) frame step; frameCount() counts the
// steps begun (0 before the first step, 1 during the first). realtimeSinceStartup() follows the same
// clock as time() in simulated mode and the monotonic wall clock in real-clock mode.
// timeSinceLevelLoad() is time() minus the time of the last scene load.
//
// Thread affinity: read on the main thread (values change between frame steps).
#pragma once

#include <cstdint>

namespace Tessel::Engine {

class Time {
public:
    static double time();
    static double deltaTime();
    static std::int64_t frameCount();
    static double realtimeSinceStartup();
    static double timeSinceLevelLoad();
};

}  // namespace Tessel::Engine
