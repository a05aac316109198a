#include "net/FaultInjector.h"

#include <algorithm>
#include <stdexcept>

namespace Tessel::Vela::LocalCloud {

using Json = nlohmann::ordered_json;

namespace {

struct KindEntry {
    FaultKind Kind;
    const char* Name;
};
constexpr KindEntry kinds[] = {
    {FaultKind::Latency, "latency"},          {FaultKind::Error, "error"}, {FaultKind::Truncate, "truncate"},
    {FaultKind::NotJson, "notJson"},          {FaultKind::Drip, "drip"},   {FaultKind::Close, "close"},
    {FaultKind::EndlessPages, "endlessPages"}};

void ClaimEndlessPages(Json& json) {
    if (json.is_array()) {
        for (auto& item : json) ClaimEndlessPages(item);
        return;
    }
    if (!json.is_object()) return;
    for (auto& [key, value] : json.items()) {
        if ((key == "pages" || key == "totalPage") && value.is_number_integer()) {
            value = 2147483647;
        } else {
            ClaimEndlessPages(value);
        }
    }
}

FaultRule ParseRule(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("a fault rule must be a JSON object");
    FaultRule rule;
    const auto kindMember = json.find("kind");
    if (kindMember != json.end() && !kindMember->is_string())
        throw std::invalid_argument("fault rule: kind must be a string");
    const std::string kind = kindMember != json.end() ? kindMember->get<std::string>() : std::string();
    bool known = false;
    for (const auto& entry : kinds)
        if (kind == entry.Name) {
            rule.Kind = entry.Kind;
            known = true;
        }
    if (!known) throw std::invalid_argument("unknown fault kind \"" + kind + "\"");
    try {
        rule.PathPrefix = json.value("pathPrefix", rule.PathPrefix);
        rule.Host = json.value("host", rule.Host);
        rule.Method = json.value("method", rule.Method);
        rule.Every = json.value("every", rule.Every);
        rule.Times = json.value("times", rule.Times);
        rule.Status = json.value("status", rule.Status);
        if (json.contains("body")) rule.Body = json.at("body").get<std::string>();
        rule.LatencyMs = json.value("latencyMs", rule.LatencyMs);
        rule.DripBytes = json.value("dripBytes", rule.DripBytes);
        rule.DripIntervalMs = json.value("dripIntervalMs", rule.DripIntervalMs);
    } catch (const nlohmann::json::exception& error) {
        throw std::invalid_argument(std::string("fault rule: ") + error.what());
    }
    if (rule.Every < 1) throw std::invalid_argument("fault rule: every must be at least 1");
    if (rule.LatencyMs < 0 || rule.LatencyMs > 600000)
        throw std::invalid_argument("fault rule: latencyMs out of range");
    if (rule.DripBytes < 1) throw std::invalid_argument("fault rule: dripBytes must be at least 1");
    if (rule.DripIntervalMs < 0 || rule.DripIntervalMs > 60000)
        throw std::invalid_argument("fault rule: dripIntervalMs out of range");
    if (rule.Status < 100 || rule.Status > 599) throw std::invalid_argument("fault rule: status out of range");
    return rule;
}

}  // namespace

std::string FaultInjector::AnnounceEndlessPages(const std::string& body) {
    Json json = Json::parse(body, nullptr, false);
    if (json.is_discarded()) return body;
    ClaimEndlessPages(json);
    return json.dump();
}

const char* FaultInjector::KindName(FaultKind kind) {
    for (const auto& entry : kinds)
        if (entry.Kind == kind) return entry.Name;
    return "?";
}

std::vector<FaultRule> FaultInjector::Parse(const Json& json) {
    const Json* list = &json;
    if (json.is_object() && json.contains("faults")) list = &json.at("faults");
    std::vector<FaultRule> rules;
    if (list->is_array()) {
        for (const auto& entry : *list) rules.push_back(ParseRule(entry));
    } else {
        rules.push_back(ParseRule(*list));
    }
    return rules;
}

void FaultInjector::Replace(std::vector<FaultRule> newRules) {
    std::lock_guard guard(lock);
    rules = std::move(newRules);
    Counted();
}

void FaultInjector::Add(std::vector<FaultRule> newRules) {
    std::lock_guard guard(lock);
    for (auto& rule : newRules) rules.push_back(std::move(rule));
    Counted();
}

void FaultInjector::Clear() {
    std::lock_guard guard(lock);
    rules.clear();
    Counted();
}

void FaultInjector::Counted() {
    ruleCount.store(rules.size(), std::memory_order_release);
    latencyRuleCount.store(
        static_cast<std::size_t>(std::count_if(rules.begin(), rules.end(),
                                               [](const FaultRule& rule) { return rule.Kind == FaultKind::Latency; })),
        std::memory_order_release);
}

Json FaultInjector::Describe() const {
    std::lock_guard guard(lock);
    Json list = Json::array();
    for (const auto& rule : rules) {
        Json entry;
        entry["kind"] = KindName(rule.Kind);
        entry["pathPrefix"] = rule.PathPrefix;
        if (!rule.Host.empty()) entry["host"] = rule.Host;
        if (!rule.Method.empty()) entry["method"] = rule.Method;
        entry["every"] = rule.Every;
        entry["times"] = rule.Times;
        entry["matched"] = rule.Matched;
        entry["fired"] = rule.Fired;
        list.push_back(entry);
    }
    return Json{{"faults", list}};
}

FaultPlan FaultInjector::Plan(const std::string& method, const std::string& host, const std::string& path) {
    FaultPlan plan;
    if (ruleCount.load(std::memory_order_acquire) == 0) return plan;  // most runs have none: no lock to share
    std::lock_guard guard(lock);
    for (auto& rule : rules) {
        if (path.compare(0, rule.PathPrefix.size(), rule.PathPrefix) != 0) continue;
        if (!rule.Host.empty() && rule.Host != host) continue;
        if (!rule.Method.empty() && rule.Method != method) continue;
        if (rule.Times >= 0 && rule.Fired >= rule.Times) continue;
        ++rule.Matched;
        if (rule.Matched % rule.Every != 0) continue;
        // Delays add up; of the breaking faults the first one that fires wins.
        if (rule.Kind == FaultKind::Latency) {
            ++rule.Fired;
            plan.LatencyMs += rule.LatencyMs;
            plan.Names.push_back(KindName(rule.Kind));
        } else if (!plan.Breaking) {
            ++rule.Fired;
            plan.Breaking = rule;
            plan.Names.push_back(KindName(rule.Kind));
        }
    }
    return plan;
}

bool FaultInjector::MayDelay() const {
    if (latencyRuleCount.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard guard(lock);
    for (const auto& rule : rules)
        if (rule.Kind == FaultKind::Latency && (rule.Times < 0 || rule.Fired < rule.Times)) return true;
    return false;
}

}  // namespace Tessel::Vela::LocalCloud
