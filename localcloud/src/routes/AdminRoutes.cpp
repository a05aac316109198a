// The admin interface on the admin host, for tests: fault rules and the request log.
//   GET    /__admin/faults          the rules with their counters
//   POST   /__admin/faults          replace the rules (body: a rule, a list, or {"faults": [...]})
//   POST   /__admin/faults/add      add rules
//   DELETE /__admin/faults          remove every rule
//   GET    /__admin/requests        {"requests": [...]}; "?after=N" gives entries after sequence N
//   DELETE /__admin/requests        forget the logged entries (the JSON-lines file keeps them)
#include "routes/Replies.h"
#include "routes/Routes.h"

namespace Tessel::Vela::LocalCloud {

namespace {

Reply SetFaults(FaultInjector& faults, const Exchange& exchange, bool add) {
    std::vector<FaultRule> rules;
    try {
        rules = FaultInjector::Parse(Json::parse(exchange.Body));
    } catch (const std::exception& error) {
        return PlainError(400, std::string("bad fault rules: ") + error.what());
    }
    if (add)
        faults.Add(std::move(rules));
    else
        faults.Replace(std::move(rules));
    return JsonReply(200, faults.Describe());
}

}  // namespace

void RegisterAdminRoutes(Router& router, FaultInjector& faults, RequestLog& log) {
    router.Add(HostKind::Admin, "GET", "/__admin/faults",
               [&faults](const Exchange&) { return JsonReply(200, faults.Describe()); });
    router.Add(HostKind::Admin, "POST", "/__admin/faults",
               [&faults](const Exchange& exchange) { return SetFaults(faults, exchange, false); });
    router.Add(HostKind::Admin, "POST", "/__admin/faults/add",
               [&faults](const Exchange& exchange) { return SetFaults(faults, exchange, true); });
    router.Add(HostKind::Admin, "DELETE", "/__admin/faults", [&faults](const Exchange&) {
        faults.Clear();
        return JsonReply(200, faults.Describe());
    });
    router.Add(HostKind::Admin, "GET", "/__admin/requests", [&log](const Exchange& exchange) {
        int64_t after = 0;
        if (const std::string* value = exchange.QueryValue("after")) {
            try {
                after = std::stoll(*value);
            } catch (const std::exception&) {
                return PlainError(400, "after must be a number");
            }
        }
        return JsonReply(200, Json{{"requests", log.Entries(after)}});
    });
    router.Add(HostKind::Admin, "DELETE", "/__admin/requests", [&log](const Exchange&) {
        log.Clear();
        return JsonReply(200, Json{{"requests", Json::array()}});
    });
}

}  // namespace Tessel::Vela::LocalCloud
