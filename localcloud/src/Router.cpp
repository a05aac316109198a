#include "Router.h"

#include "Replies.h"

namespace Tessel::Vela::LocalCloud {

void Router::Add(HostKind kind, std::string method, const std::string& pathPattern, Handler handler) {
    routes.push_back(Route{kind, std::move(method), std::regex(pathPattern), std::move(handler)});
}

Reply Router::Dispatch(HostKind kind, Exchange& exchange) const {
    bool pathKnown = false;
    for (const auto& route : routes) {
        if (route.Kind != HostKind::Any && route.Kind != kind) continue;
        std::smatch match;
        if (!std::regex_match(exchange.Path, match, route.Pattern)) continue;
        if (route.Method != exchange.Method) {
            pathKnown = true;
            continue;
        }
        exchange.PathParameters.clear();
        for (size_t i = 1; i < match.size(); ++i) exchange.PathParameters.push_back(match[i].str());
        return route.Run(exchange);
    }
    if (pathKnown) return PlainError(405, "method not allowed");
    return PlainError(404, "not found");
}

}  // namespace Tessel::Vela::LocalCloud
