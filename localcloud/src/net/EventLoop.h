// One thread's event loop: an epoll set of sockets (edge-triggered, read and write interest from
// the start, so that no readiness change costs a system call), wake-ups due at a time, and tasks
// posted from other threads (new connections from the accepting thread, answers from the workers).
//
// Everything but Post() and Stop() is called on the loop's own thread, from within its callbacks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace Tessel::Vela::LocalCloud {

class EventLoop {
public:
    using Clock = std::chrono::steady_clock;

    // What the loop wakes: a socket became ready, or the time it asked for came.
    class Client {
    public:
        virtual ~Client() = default;
        virtual void Ready(std::uint32_t events) = 0;
        virtual void Due() = 0;

    private:
        friend class EventLoop;
        std::multimap<Clock::time_point, Client*>::iterator timer;
        bool timed = false;
    };

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Runs until Stop(); then runs what was posted before it and returns.
    void Run();
    // Any thread; idempotent.
    void Stop();
    // Any thread: runs `task` on the loop's thread. Tasks posted after the loop ended are dropped
    // unrun (the server has stopped; they only carry answers nobody waits for).
    void Post(std::function<void()> task);

    // Loop thread only.
    void Watch(int fd, Client& client);
    void Unwatch(int fd);
    // Wakes `client` at `when` unless it is due sooner already; Due() clears the wake-up.
    void WakeAt(Client& client, Clock::time_point when);
    void CancelWake(Client& client);
    // Runs `task` once the events being handled are done (e.g. to free a client from within its Ready()).
    void Later(std::function<void()> task) { later.push_back(std::move(task)); }

private:
    void RunPosted();
    void RunLater();
    void RunDue();
    int WaitMs() const;

    int epoll = -1;
    int wake = -1;
    std::mutex postLock;
    std::vector<std::function<void()>> posted;
    std::atomic<bool> stopping{false};
    bool ended = false;                          // under postLock
    std::vector<std::function<void()>> running;  // the loop's copy of what was posted
    std::vector<std::function<void()>> later;
    std::multimap<Clock::time_point, Client*> timers;
};

}  // namespace Tessel::Vela::LocalCloud
