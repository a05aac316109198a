#include "routes/Router.h"

#include "routes/Replies.h"

namespace Tessel::Vela::LocalCloud {

namespace {

std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> segments;
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        segments.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return segments;
        start = slash + 1;
    }
}

}  // namespace

void Router::Add(HostKind kind, std::string method, const std::string& pathPattern, Handler handler) {
    routes.push_back(Route{kind, std::move(method), Split(pathPattern), std::move(handler)});
}

bool Router::Match(const std::vector<std::string>& segments, const std::vector<std::string>& parts,
                   std::vector<std::string>& parameters) {
    if (parts.size() != segments.size()) return false;
    std::vector<std::string> captured;
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto& pattern = segments[i];
        const auto& part = parts[i];
        auto hole = pattern.find("{}");
        if (hole == std::string::npos) {
            if (pattern != part) return false;
            continue;
        }
        auto prefix = pattern.substr(0, hole);
        auto suffix = pattern.substr(hole + 2);
        if (part.size() <= prefix.size() + suffix.size()) return false;
        if (part.compare(0, prefix.size(), prefix) != 0) return false;
        if (part.compare(part.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
        captured.push_back(part.substr(prefix.size(), part.size() - prefix.size() - suffix.size()));
    }
    parameters = std::move(captured);
    return true;
}

Reply Router::Dispatch(HostKind kind, Exchange& exchange) const {
    bool pathKnown = false;
    const std::vector<std::string> parts = Split(exchange.Path);  // once, not once per route
    for (const auto& route : routes) {
        if (route.Kind != HostKind::Any && route.Kind != kind) continue;
        std::vector<std::string> parameters;
        if (!Match(route.Segments, parts, parameters)) continue;
        if (route.Method != exchange.Method) {
            pathKnown = true;
            continue;
        }
        exchange.PathParameters = std::move(parameters);
        return route.Run(exchange);
    }
    if (pathKnown) return PlainError(405, "method not allowed");
    return PlainError(404, "not found");
}

}  // namespace Tessel::Vela::LocalCloud
