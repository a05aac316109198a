#include "engine/scene/Routine.h"

#include "engine/detail/EngineContext.h"

namespace Tessel::Engine {

using Detail::Context;
using Detail::WaitKind;

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle) {
            handle.destroy();
        }
        handle = std::exchange(other.handle, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle) {
        handle.destroy();
    }
}

std::coroutine_handle<> Routine::await_suspend(Handle awaiting) noexcept {
    handle.promise().continuation = awaiting;
    handle.promise().task = awaiting.promise().task;
    if (handle.promise().task != nullptr) {
        handle.promise().task->leaf = handle;
    }
    return handle;  // run the nested routine's first step now
}

void Routine::await_resume() const {
    if (handle && handle.promise().exception) {
        std::rethrow_exception(handle.promise().exception);
    }
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
    promise_type& promise = finished.promise();
    if (promise.continuation) {
        if (promise.task != nullptr) {
            promise.task->leaf = promise.continuation;
        }
        return promise.continuation;
    }
    return std::noop_coroutine();
}

namespace {
Detail::RoutineTask& TaskOf(Routine::Handle routine, WaitKind kind) {
    Detail::RoutineTask* task = routine.promise().task;
    VELA_ENGINE_REQUIRE(task != nullptr,
                        "a Routine awaited a wait outside StartCoroutine; start it with "
                        "Component::StartCoroutine or co_await it from a started routine");
    task->leaf = routine;
    task->wait = kind;
    task->waitFrame = Context().clock().frameCount();
    return *task;
}
}  // namespace

void NextFrame::await_suspend(Routine::Handle routine) const noexcept { TaskOf(routine, WaitKind::NextFrame); }

void Seconds::await_suspend(Routine::Handle routine) const noexcept {
    Detail::RoutineTask& task = TaskOf(routine, WaitKind::Seconds);
    task.waitUntilTime = Context().clock().time() + seconds;
}

void EndOfFrame::await_suspend(Routine::Handle routine) const noexcept {
    Detail::RoutineTask& task = TaskOf(routine, WaitKind::EndOfFrame);
    const auto& context = Context();
    const bool phaseAhead = context.inFrame() && context.phase() < FramePhase::EndOfFrame;
    const std::int64_t frame = context.clock().frameCount();
    task.waitFrame = phaseAhead ? frame : frame + 1;
}

void WaitUntil::await_suspend(Routine::Handle routine) noexcept {
    Detail::RoutineTask& task = TaskOf(routine, WaitKind::Until);
    task.predicate = std::move(predicate);
}

bool RoutineHandle::IsRunning() const {
    std::shared_ptr<Detail::RoutineTask> running = task.lock();
    return running && !running->finished;
}

}  // namespace Tessel::Engine
