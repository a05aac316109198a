// The admission steps of the localization endpoint before a frame is localized: requests per second
// per service group, the minimum interval per (API key, service), and the wake-up of a service that
// has been idle. Keeps the times of earlier requests in memory for the life of the server.
//
// Thread-safe: Admit takes the gate's lock.
#pragma once

#include "world/World.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace Tessel::Vela::LocalCloud {

class LocalizationGate {
public:
    enum class Verdict { Pass, QpsLimitExceeded, RequestIntervalTooLow, WakingUp };

    // Runs the three steps in order for one request that arrived at `nowMs`. `qps` <= 0: no limit.
    Verdict Admit(const std::string& groupId, int qps, const std::string& apiKey, const std::string& appId,
                  const LocalizationLimits& limits, int64_t nowMs);

private:
    struct ServiceState {
        std::optional<int64_t> LastPassed;
        int64_t WakeUpsLeft = 0;
    };
    std::mutex lock;
    std::map<std::string, std::deque<int64_t>> groupAdmissions;
    std::map<std::pair<std::string, std::string>, int64_t> lastByCaller;
    std::map<std::string, ServiceState> services;
};

}  // namespace Tessel::Vela::LocalCloud
