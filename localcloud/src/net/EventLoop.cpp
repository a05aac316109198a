#include "net/EventLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Tessel::Vela::LocalCloud {

EventLoop::EventLoop() {
    epoll = ::epoll_create1(EPOLL_CLOEXEC);
    wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll < 0 || wake < 0) {
        const std::string reason = std::strerror(errno);
        if (epoll >= 0) ::close(epoll);
        if (wake >= 0) ::close(wake);
        throw std::runtime_error("cannot set up an event loop: " + reason);
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;  // the wake-up
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, wake, &event);
}

EventLoop::~EventLoop() {
    ::close(wake);
    ::close(epoll);
}

void EventLoop::Post(std::function<void()> task) {
    bool first = false;
    {
        std::lock_guard guard(postLock);
        if (ended) return;
        first = posted.empty();
        posted.push_back(std::move(task));
    }
    // One wake-up per batch: the loop takes everything posted when it wakes.
    if (!first) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake, &one, sizeof one);
}

void EventLoop::Stop() {
    stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake, &one, sizeof one);
}

void EventLoop::Watch(int fd, Client& client) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    event.data.ptr = &client;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
}

void EventLoop::Unwatch(int fd) { ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr); }

void EventLoop::WakeAt(Client& client, Clock::time_point when) {
    if (client.timed) {
        if (client.timer->first <= when) return;
        timers.erase(client.timer);
    }
    client.timer = timers.emplace(when, &client);
    client.timed = true;
}

void EventLoop::CancelWake(Client& client) {
    if (!client.timed) return;
    timers.erase(client.timer);
    client.timed = false;
}

int EventLoop::WaitMs() const {
    if (!later.empty()) return 0;
    if (timers.empty()) return -1;
    // Rounded up: a wake-up a little late does no harm, one too early would only wait again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(timers.begin()->first - Clock::now()).count();
    if (left <= 0) return 0;
    return left > 3600 * 1000 ? 3600 * 1000 : static_cast<int>(left);
}

void EventLoop::RunPosted() {
    {
        std::lock_guard guard(postLock);
        running.swap(posted);
    }
    for (auto& task : running) task();
    running.clear();
}

void EventLoop::RunLater() {
    while (!later.empty()) {
        std::vector<std::function<void()>> tasks;
        tasks.swap(later);
        for (auto& task : tasks) task();
    }
}

void EventLoop::RunDue() {
    const auto now = Clock::now();
    while (!timers.empty() && timers.begin()->first <= now) {
        Client* client = timers.begin()->second;
        timers.erase(timers.begin());
        client->timed = false;
        client->Due();
    }
}

void EventLoop::Run() {
    epoll_event events[128];
    for (;;) {
        const int count = ::epoll_wait(epoll, events, static_cast<int>(std::size(events)), WaitMs());
        if (count < 0 && errno != EINTR) break;
        bool woken = false;
        for (int i = 0; i < count; ++i) {
            if (events[i].data.ptr == nullptr) {
                woken = true;
                continue;
            }
            static_cast<Client*>(events[i].data.ptr)->Ready(events[i].events);
        }
        if (woken) {
            std::uint64_t value = 0;
            [[maybe_unused]] ssize_t read = ::read(wake, &value, sizeof value);
            RunPosted();
        }
        RunDue();
        RunLater();
        if (stopping) break;
    }
    RunPosted();  // connections handed over before the stop, so that their owner can end them
    RunLater();
    std::lock_guard guard(postLock);
    ended = true;
    posted.clear();
}

}  // namespace Tessel::Vela::LocalCloud
