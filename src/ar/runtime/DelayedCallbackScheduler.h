// DelayedCallbackScheduler: a queue of callbacks that any thread fills and one thread (the engine's
// main thread) runs. The AR layer's own scheduler is run once per frame by the frame loop (see
// TesselController::Scheduler), which is how work done on background threads reports back.
// Thread-safe.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace Tessel::AR {

class DelayedCallbackScheduler {
public:
    void Schedule(std::function<void()> callback);
    // Runs the callbacks queued before the call, in order; returns how many ran. A callback that
    // throws is logged as an error and the others still run.
    std::size_t RunAll();
    std::size_t pending() const;

private:
    mutable std::mutex mutex;
    std::deque<std::function<void()>> queue;
};

}  // namespace Tessel::AR
