// Routine: a frame-stepped routine written as a C++20 coroutine. A component starts it with
// StartCoroutine; the routine's first step runs at once, before StartCoroutine returns, and every
// later step runs in the frame loop's routine phases:
//
//   Routine Blink::Flash(int times) {              // a member function; parameters by value
//       for (int i = 0; i < times; ++i) {
//           image->SetEnabled(!image->enabled());
//           co_await Seconds{0.5};                  // resumes in the routines phase once 0.5 s passed
//       }
//       co_await NextFrame{};                       // the routines phase of the next frame
//       co_await WaitUntil{[this] { return done; }};// checked once per frame, from the next frame on
//       co_await EndOfFrame{};                      // after camera rendering of the current frame
//       co_await Other();                           // runs a nested routine to its end
//   }
//   RoutineHandle clock = StartCoroutine(Flash(3));
//
// A routine belongs to the component that started it. It stops (its frames are destroyed, so its
// locals are released) when the owner is destroyed, when the owner's object is deactivated in the
// hierarchy, or on StopCoroutine / StopAllCoroutines. Disabling the component alone does not stop it.
// An exception escaping a routine ends it and is logged as an error.
//
// Wait rules (F = the frame count when the wait began; awaiting never completes in the same phase):
//   NextFrame   resumes in the routines phase of the first frame after F.
//   Seconds{t}  resumes in the first routines phase after F at which Time::time() >= start + t.
//   WaitUntil   evaluates the predicate in every routines phase after F; resumes when it is true.
//   EndOfFrame  resumes in the end-of-frame phase of frame F if that phase is still ahead, else of F+1.
//
// Do not write routines as capturing lambdas: the lambda object dies before the routine does. Use a
// member function (capture `this` implicitly) or a free function with parameters by value.
//
// Thread affinity: main thread only.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace Tessel::Engine {

class Component;

namespace Detail {
struct RoutineTask;
}

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle finished) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        Detail::RoutineTask* task = nullptr;   // the started routine this frame belongs to
        std::coroutine_handle<> continuation;  // the routine awaiting this one, if nested
        std::exception_ptr exception;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }
    };

    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Awaiting a routine runs it as a nested step of the awaiting routine, to its end.
    bool await_ready() const noexcept { return !handle || handle.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume() const;

    // Hands the coroutine frame over (used by StartCoroutine).
    Handle Release() { return std::exchange(handle, {}); }

private:
    explicit Routine(Handle h) : handle(h) {}
    Handle handle;
};

// co_await NextFrame{}: see the wait rules above.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

// co_await Seconds{t}: waits t seconds of frame-loop time (Time::time()).
struct Seconds {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

// co_await EndOfFrame{}: resumes after camera rendering.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

// co_await WaitUntil{predicate}: the predicate is called on the main thread once per frame.
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) noexcept;
    void await_resume() const noexcept {}
};

// A weak handle to a started routine, for StopCoroutine. Empty when the routine could not start.
class RoutineHandle {
public:
    RoutineHandle() = default;
    // True while the routine has not finished and has not been stopped.
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }

private:
    friend class Component;
    explicit RoutineHandle(std::weak_ptr<Detail::RoutineTask> t) : task(std::move(t)) {}
    std::weak_ptr<Detail::RoutineTask> task;
};

}  // namespace Tessel::Engine
