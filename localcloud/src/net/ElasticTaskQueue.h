// The server's workers: a task queue that starts a new thread whenever every worker is busy, up to a
// limit, and keeps idle workers for reuse. A keep-alive connection holds its worker until it closes,
// so a fixed small pool would stall a client that opens hundreds of connections at once; this one
// grows to `maxThreads` (default 1024) and queues beyond that. The server has one for connections
// and one for the requests that HTTP/2 connections multiplex.
//
// enqueue() may be called from any thread; shutdown() joins every worker (called once, by the
// server when it stops).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Tessel::Vela::LocalCloud {

class ElasticTaskQueue {
public:
    explicit ElasticTaskQueue(size_t maxThreads = 1024);
    ~ElasticTaskQueue();
    ElasticTaskQueue(const ElasticTaskQueue&) = delete;
    ElasticTaskQueue& operator=(const ElasticTaskQueue&) = delete;

    // Runs `task` on a worker; dropped once shutdown() has begun.
    void enqueue(std::function<void()> task);
    // Runs the queued tasks, then joins every worker.
    void shutdown();

private:
    void Work();

    size_t maxThreads;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::vector<std::thread> workers;
    size_t idle = 0;
    bool stopping = false;
};

}  // namespace Tessel::Vela::LocalCloud
