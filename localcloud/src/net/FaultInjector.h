// Faults that vela-localcloud injects on request, so that clients can be tested against a slow or
// broken cloud. A fault rule (JSON, see localcloud/README.md) names a kind, which requests it
// applies to (path prefix, optional host and method) and how often (every Nth matching request,
// at most `times` times). Rules come from the world ("faults" in world.json), from --faults FILE
// and from the admin interface (POST /__admin/faults); they can be replaced at any time.
//
// Thread-safe: every method takes the injector's lock, except that Plan and MayDelay answer without
// it while there is no rule they could apply (a load run's requests then share nothing).
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Vela::LocalCloud {

enum class FaultKind {
    Latency,       // wait latencyMs before answering normally
    Error,         // answer `status` (500 unless given) with a JSON error body, or `body` when given
    Truncate,      // announce the full length, send half of the body, close the connection
    NotJson,       // answer 200 with a body that is not JSON
    Drip,          // send the body dripBytes at a time, dripIntervalMs apart
    Close,         // close the connection without an answer
    EndlessPages,  // answer normally, but every page of a paged list claims to be one of 2147483647
};

struct FaultRule {
    FaultKind Kind = FaultKind::Error;
    std::string PathPrefix = "/";
    std::string Host;    // empty: every host
    std::string Method;  // empty: every method
    int64_t Every = 1;   // fire on every Nth matching request
    int64_t Times = -1;  // fire at most this often; -1: without limit
    int Status = 500;
    std::optional<std::string> Body;
    int64_t LatencyMs = 0;
    int64_t DripBytes = 16;
    int64_t DripIntervalMs = 50;
    // Counters.
    int64_t Matched = 0;
    int64_t Fired = 0;
};

// What the server must do for one request: a delay, then at most one breaking fault.
struct FaultPlan {
    int64_t LatencyMs = 0;
    std::optional<FaultRule> Breaking;
    std::vector<std::string> Names;  // kinds that fired, for the request log
};

class FaultInjector {
public:
    // Parses rules from a JSON array, a single rule object, or {"faults": [...]}; throws
    // std::invalid_argument with the reason when a rule is malformed (nothing is changed then).
    static std::vector<FaultRule> Parse(const nlohmann::ordered_json& json);

    void Replace(std::vector<FaultRule> rules);
    void Add(std::vector<FaultRule> rules);
    void Clear();
    nlohmann::ordered_json Describe() const;

    // Counts the request against every matching rule and returns what fires.
    FaultPlan Plan(const std::string& method, const std::string& host, const std::string& path);

    // Whether some latency rule may pause a request.
    bool MayDelay() const;

    static const char* KindName(FaultKind kind);
    // The JSON answer `body` with every page count ("pages", "totalPage") claiming 2147483647 pages;
    // a body that is not JSON is left as it is.
    static std::string AnnounceEndlessPages(const std::string& body);

private:
    // Keeps the counts below in step with `rules`; under the lock.
    void Counted();

    mutable std::mutex lock;
    std::vector<FaultRule> rules;
    // How many rules there are, and of them latency rules, readable without the lock.
    std::atomic<std::size_t> ruleCount{0};
    std::atomic<std::size_t> latencyRuleCount{0};
};

}  // namespace Tessel::Vela::LocalCloud
