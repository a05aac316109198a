// Bytes of request bodies still arriving, in all connections together: a bound on what unfinished
// uploads may hold in memory however many clients send them. Each connection also bounds its own
// share (ConnectionLimits). Thread-safe.
#pragma once

#include <atomic>
#include <cstddef>

namespace Tessel::Vela::LocalCloud {

class UploadBudget {
public:
    explicit UploadBudget(std::size_t maxBytes) : maxBytes(maxBytes) {}

    // Takes `bytes` when they fit; false (nothing taken) when they do not.
    bool Take(std::size_t bytes) {
        std::size_t current = used.load(std::memory_order_relaxed);
        do {
            if (bytes > maxBytes - current) return false;
        } while (!used.compare_exchange_weak(current, current + bytes, std::memory_order_relaxed));
        return true;
    }
    void Give(std::size_t bytes) { used.fetch_sub(bytes, std::memory_order_relaxed); }
    std::size_t Used() const { return used.load(std::memory_order_relaxed); }

private:
    const std::size_t maxBytes;
    std::atomic<std::size_t> used{0};
};

// A connection's hold on the budget, returned when it ends.
class UploadHold {
public:
    explicit UploadHold(UploadBudget& budget) : budget(budget) {}
    ~UploadHold() { Release(); }
    UploadHold(const UploadHold&) = delete;
    UploadHold& operator=(const UploadHold&) = delete;

    // Grows the hold to `total` bytes; false when the budget cannot give them (the hold is unchanged).
    bool GrowTo(std::size_t total) {
        if (total <= held) return true;
        if (!budget.Take(total - held)) return false;
        held = total;
        return true;
    }
    void ShrinkBy(std::size_t bytes) {
        bytes = bytes < held ? bytes : held;
        budget.Give(bytes);
        held -= bytes;
    }
    void Release() {
        budget.Give(held);
        held = 0;
    }
    std::size_t Held() const { return held; }

private:
    UploadBudget& budget;
    std::size_t held = 0;
};

}  // namespace Tessel::Vela::LocalCloud
