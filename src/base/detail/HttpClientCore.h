// The HTTP client's core, private to base: the settings every network thread reads, and the core
// that owns the network lanes (detail/NetworkLane.cpp) and deals the exchanges out to them.
#pragma once

#include "base/HttpClient.h"
#include "base/HttpClientSettings.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Tessel::Engine {

class HttpRequest;

namespace Detail {

// Settings live apart from the core so that they can be read and changed before the network thread
// exists. Never destroyed: a static destructor that sends a request must still find them.
struct SettingsHolder {
    std::mutex mutex;
    HttpClientSettings value;
    // Counts the changes, so that the network threads copy the settings only when they changed.
    std::atomic<std::uint64_t> generation{0};
    std::atomic<long> connections{HttpClientSettings().maxConnectionsPerHost};  // a copy read without the lock
};

SettingsHolder& Settings();

// More network threads than this are not started, whatever the settings say.
constexpr long MaxNetworkThreads = 8;

}  // namespace Detail

// The network threads. Each lane is one thread with its own curl multi handle, its share of the
// connection budget per host and the exchanges handed to it; exchanges are dealt out in turn to the
// lanes that have a share, so that together they never open more connections per host than allowed.
// Created on first use with the thread count of the settings then; stopped and joined at exit.
class HttpClient::Core {
public:
    Core();
    ~Core();
    void Submit(std::shared_ptr<HttpRequest> request);
    void Abort(const std::shared_ptr<HttpRequest>& request);
    std::size_t activeCount() const { return count.load(); }

    // Lanes that get exchanges under a budget of `connections` per host (0: unlimited).
    static std::size_t ActiveLanes(long connections, std::size_t lanes) {
        return connections > 0 ? std::min(lanes, static_cast<std::size_t>(connections)) : lanes;
    }
    // Connections per host allowed to lane `index` of `lanes` (0: unlimited, when the budget is).
    static long ShareOf(long connections, std::size_t index, std::size_t lanes) {
        if (connections <= 0) return 0;
        const auto n = static_cast<long>(ActiveLanes(connections, lanes));
        return connections / n + (static_cast<long>(index) < connections % n ? 1 : 0);
    }

private:
    class Lane;
    // Hands an exchange to a lane without counting it again (a lane gives back what it may not run).
    void Deal(std::shared_ptr<HttpRequest> request);

    std::vector<std::unique_ptr<Lane>> lanes;
    std::atomic<std::size_t> count{0};
    std::atomic<std::size_t> turn{0};
};

}  // namespace Tessel::Engine
