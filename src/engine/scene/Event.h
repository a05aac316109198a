// Event<Args...>: a multicast callback. The owner raises it; subscribers add a handler and keep the
// returned EventHandle to remove exactly that handler later.
//
// Raising while handlers change:
//   - a handler added during a raise is not called by that raise (it runs from the next raise on);
//   - a handler removed during a raise that has not run yet in that raise is NOT called;
//   - a handler may remove itself, or raise the same event again (nested raises are allowed).
// A raise walks the handler list as it stood when the raise began, so removals are cheap marks and
// the list is compacted once the outermost raise ends. An empty std::function is accepted and calls
// nothing ("a registration with no action calls nothing").
//
// Ownership: the event owns copies of its handlers. Thread affinity: not synchronised; raise, add and
// remove on one thread (the engine's main thread for every engine event).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Tessel::Engine {

// Identifies one registration; 0 is "no registration". Handles are unique per process.
struct EventHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const EventHandle&) const = default;
};

namespace Detail {
std::uint64_t NextEventHandleId();
}

template <typename... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    // Adds a handler; returns the handle that removes it.
    EventHandle Add(Handler handler) {
        EventHandle handle{Detail::NextEventHandleId()};
        entries.push_back(Entry{handle.id, std::make_shared<Handler>(std::move(handler))});
        return handle;
    }

    // Removes the registration; returns false when the handle is not (or no longer) registered here.
    bool Remove(EventHandle handle) {
        for (auto& entry : entries) {
            if (entry.id == handle.id && entry.handler) {
                entry.handler.reset();
                ++removedCount;
                CompactIfIdle();
                return true;
            }
        }
        return false;
    }

    // Removes every handler.
    void Clear() {
        for (auto& entry : entries) {
            if (entry.handler) {
                entry.handler.reset();
                ++removedCount;
            }
        }
        CompactIfIdle();
    }

    // Calls the handlers registered when the raise began, in registration order.
    void Raise(Args... args) {
        const std::size_t count = entries.size();
        ++raiseDepth;
        struct DepthGuard {
            Event* event;
            ~DepthGuard() {
                --event->raiseDepth;
                event->CompactIfIdle();
            }
        } guard{this};
        for (std::size_t i = 0; i < count; ++i) {
            // Hold the handler so it outlives its own removal during the call.
            std::shared_ptr<Handler> handler = entries[i].handler;
            if (handler && *handler) {
                (*handler)(args...);
            }
        }
    }

    // Number of live registrations.
    std::size_t Count() const { return entries.size() - removedCount; }
    bool Empty() const { return Count() == 0; }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Handler> handler;  // null once removed
    };

    void CompactIfIdle() {
        if (raiseDepth != 0 || removedCount == 0) {
            return;
        }
        std::erase_if(entries, [](const Entry& entry) { return !entry.handler; });
        removedCount = 0;
    }

    std::vector<Entry> entries;
    std::size_t removedCount = 0;
    int raiseDepth = 0;
};

}  // namespace Tessel::Engine
