// Routines: starting, resuming by what they wait for, and stopping with their owner.
#include "engine/detail/EngineContext.h"

namespace Tessel::Engine::Detail {

RoutineTask::~RoutineTask() { DestroyFrames(); }

// Safe to call twice: the second call finds top empty and does nothing.
void RoutineTask::DestroyFrames() {
    if (top) {
        // Both handles are cleared before the destroy, because destructors of a frame's locals run
        // arbitrary code. If one of them stops this routine again, top is already empty and the
        // frame is not destroyed a second time.
        auto frame = std::exchange(top, {});
        leaf = {};
        predicate = nullptr;
        frame.destroy();  // destroys nested routines through the Routine objects they are held in
    }
}

void EngineContext::StartRoutine(const std::shared_ptr<RoutineTask>& task) {
    // Both lists take the task before its first step, so a routine that ends within that step can
    // be found and removed by ForgetRoutine.
    routines.push_back(task);
    routinesByOwner[task->owner].push_back(task);
    task->owner->ownsRoutines = true;
    ResumeRoutine(task);  // the first step runs now
}

void EngineContext::StopRoutines(Component* component) {
    if (!component->ownsRoutines) {
        return;
    }
    // Taking the whole list out of the map first keeps the loop's vector untouched when a frame's
    // destructor starts or stops routines.
    auto owned = routinesByOwner.extract(component);
    component->ownsRoutines = false;
    for (const auto& task : owned.mapped()) {
        StopRoutine(task);
    }
}

void EngineContext::StopRoutine(const std::shared_ptr<RoutineTask>& task) {
    if (task->finished) {
        return;
    }
    task->finished = true;
    routinesHaveFinished = true;
    // A coroutine may only be destroyed while suspended. One that stops itself in mid-step is
    // therefore just flagged, and ResumeRoutine destroys its frames once resume() returns.
    if (task->running) {
        task->stopRequested = true;  // its frames go once it has suspended
    } else {
        task->DestroyFrames();
    }
}

void EngineContext::ResumeRoutine(const std::shared_ptr<RoutineTask>& task) {
    if (task->finished || !task->leaf) {
        return;
    }
    task->wait = WaitKind::Running;
    task->predicate = nullptr;
    task->running = true;
    task->leaf.resume();
    task->running = false;
    if (task->stopRequested) {
        task->DestroyFrames();
        return;
    }
    // The outermost frame decides whether the routine has ended; a nested one finishing is not
    // enough. The exception lives in that frame's promise, so it is read before DestroyFrames.
    if (!task->top.done()) {
        return;
    }
    if (std::exception_ptr error = task->top.promise().exception) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& exception) {
            LogLifecycleException(task->owner, "Routine", exception.what());
        } catch (...) {
            LogLifecycleException(task->owner, "Routine", "unknown exception");
        }
    }
    task->finished = true;
    routinesHaveFinished = true;
    task->DestroyFrames();
    ForgetRoutine(task);
}

void EngineContext::ForgetRoutine(const std::shared_ptr<RoutineTask>& task) {
    Component* owner = task->owner;
    if (!owner->ownsRoutines) {
        return;
    }
    auto owned = routinesByOwner.find(owner);
    if (owned == routinesByOwner.end()) {
        owner->ownsRoutines = false;
        return;
    }
    std::erase(owned->second, task);
    if (owned->second.empty()) {
        routinesByOwner.erase(owned);
        owner->ownsRoutines = false;
    }
}

void EngineContext::RunRoutines(bool endOfFrame) {
    const std::int64_t frameCount = frameClock.frameCount();
    const double time = frameClock.time();
    // Routines started during this pass are appended past count and have already run their first
    // step. With three listed, a fourth lands at index 3 and waits for the next pass.
    const std::size_t count = routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A copy, since an append may reallocate the vector while this task runs.
        std::shared_ptr<RoutineTask> task = routines[i];
        if (task->finished) {
            continue;
        }
        bool ready = false;
        switch (task->wait) {
        // With waitFrame 10, this is ready from frame 11 on, whereas the end-of-frame wait below
        // can already be met in frame 10.
        case WaitKind::NextFrame: ready = !endOfFrame && frameCount > task->waitFrame; break;
        case WaitKind::Seconds:
            ready = !endOfFrame && frameCount > task->waitFrame && time >= task->waitUntilTime;
            break;
        case WaitKind::Until:
            if (!endOfFrame && frameCount > task->waitFrame) {
                try {
                    // An empty predicate counts as met. One that throws ends its routine.
                    ready = !task->predicate || task->predicate();
                } catch (const std::exception& exception) {
                    LogLifecycleException(task->owner, "Routine wait condition", exception.what());
                    StopRoutine(task);
                    ForgetRoutine(task);
                }
            }
            break;
        case WaitKind::EndOfFrame: ready = endOfFrame && frameCount >= task->waitFrame; break;
        case WaitKind::Running: break;
        }
        // The predicate may itself have stopped the routine.
        if (ready && !task->finished) {
            ResumeRoutine(task);
        }
    }
    if (routinesHaveFinished) {
        // Finished tasks are removed only after the loop, which relies on stable indices.
        std::erase_if(routines, [](const std::shared_ptr<RoutineTask>& task) { return task->finished; });
        routinesHaveFinished = false;
    }
}

}  // namespace Tessel::Engine::Detail
