// The server's workers for requests that are not answered on an event loop (computing, paused by a
// fault, a sign-in): a task queue that starts a new thread whenever every worker is busy, up to a
// limit, and queues beyond that. A worker left idle for `idleRetire` ends, so that a burst of slow
// requests does not leave its threads behind for the life of the server.
//
// enqueue() may be called from any thread; shutdown() joins every worker (called once, by the
// server when it stops).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace Tessel::Vela::LocalCloud {

class ElasticTaskQueue {
public:
    explicit ElasticTaskQueue(size_t maxThreads = 1024,
                              std::chrono::milliseconds idleRetire = std::chrono::seconds(30));
    ~ElasticTaskQueue();
    ElasticTaskQueue(const ElasticTaskQueue&) = delete;
    ElasticTaskQueue& operator=(const ElasticTaskQueue&) = delete;

    // Runs `task` on a worker; dropped once shutdown() has begun.
    void enqueue(std::function<void()> task);
    // Runs the queued tasks, then joins every worker.
    void shutdown();
    // Workers alive now (busy or idle).
    size_t threads() const;

private:
    using Worker = std::list<std::thread>::iterator;
    void Work(Worker self);
    void JoinRetired(std::unique_lock<std::mutex>& guard);

    size_t maxThreads;
    std::chrono::milliseconds idleRetire;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::list<std::thread> workers;
    std::list<std::thread> retired;  // ended on their own; joined by the next caller
    size_t idle = 0;
    bool stopping = false;
};

}  // namespace Tessel::Vela::LocalCloud
