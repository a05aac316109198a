#include "routes/LocalizationGate.h"

namespace Tessel::Vela::LocalCloud {

LocalizationGate::Verdict LocalizationGate::Admit(const std::string& groupId, int qps, const std::string& apiKey,
                                                  const std::string& appId, const LocalizationLimits& limits,
                                                  int64_t nowMs) {
    std::lock_guard guard(lock);
    // Requests per second: the group admits at most `qps` requests in any 1000 ms.
    if (qps > 0) {
        auto& admitted = groupAdmissions[groupId];
        while (!admitted.empty() && admitted.front() <= nowMs - 1000) admitted.pop_front();
        if (static_cast<int64_t>(admitted.size()) >= qps) return Verdict::QpsLimitExceeded;
        admitted.push_back(nowMs);
    }
    // Minimum interval per caller and service; a refused request does not move the last time.
    if (limits.MinRequestIntervalMs > 0) {
        auto key = std::make_pair(apiKey, appId);
        auto last = lastByCaller.find(key);
        if (last != lastByCaller.end() && nowMs - last->second < limits.MinRequestIntervalMs)
            return Verdict::RequestIntervalTooLow;
        lastByCaller[key] = nowMs;
    }
    // Wake-up: an idle service answers its next requests with WakingUp.
    auto& service = services[appId];
    bool idle = !service.LastPassed || nowMs - *service.LastPassed > limits.IdleSeconds * 1000;
    if (idle) service.WakeUpsLeft = limits.WakeUpRequests;
    service.LastPassed = nowMs;
    if (service.WakeUpsLeft > 0) {
        --service.WakeUpsLeft;
        return Verdict::WakingUp;
    }
    return Verdict::Pass;
}

}  // namespace Tessel::Vela::LocalCloud
