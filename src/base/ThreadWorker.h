// ThreadWorker: one background thread that runs tasks one after another, in the order they were
// handed over. The thread starts with the first Run. Dispose() lets the thread finish every task
// already queued and then ends it (waiting for it); the destructor disposes. A task that throws is
// logged as an error and the worker goes on with the next one.
//
//   ThreadWorker worker;
//   worker.Run([bytes, path, state] { WriteFileAtomically(path, bytes); state->finished = true; });
//   ...
//   worker.Dispose();  // at teardown: queued writes still happen
//
// Tasks share only what they capture; hand results back through atomics that the main thread polls
// (for example in a routine's WaitUntil). Thread affinity: Run and Dispose may be called from any
// thread except the worker's own (Dispose from a task would wait for itself and is refused).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Tessel::AR {

class ThreadWorker {
public:
    ThreadWorker() = default;
    ~ThreadWorker();
    ThreadWorker(const ThreadWorker&) = delete;
    ThreadWorker& operator=(const ThreadWorker&) = delete;

    // Queues a task; false (and a warning) after Dispose, when the task is not run.
    bool Run(std::function<void()> task);
    // Runs what is queued, then ends the thread. Idempotent.
    void Dispose();

    bool disposed() const;
    // Tasks queued or running.
    std::size_t pending() const;

private:
    void Loop();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::size_t running = 0;
    bool stopping = false;
    std::thread thread;
};

}  // namespace Tessel::AR
