#include "routes/Router.h"

#include "routes/Replies.h"

namespace Tessel::Vela::LocalCloud {

namespace {

void SplitInto(std::string_view path, std::vector<std::string_view>& segments) {
    segments.clear();
    for (;;) {
        const size_t slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return;
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

void Router::Add(HostKind kind, std::string method, const std::string& pathPattern, Handler handler) {
    std::vector<Segment> segments;
    std::vector<std::string_view> parts;
    SplitInto(pathPattern, parts);
    for (std::string_view part : parts) {
        const auto hole = part.find("{}");
        if (hole == std::string_view::npos)
            segments.push_back({std::string(part), {}, false});
        else
            segments.push_back({std::string(part.substr(0, hole)), std::string(part.substr(hole + 2)), true});
    }
    routes.push_back(Route{kind, std::move(method), std::move(segments), std::move(handler)});
}

bool Router::Match(const std::vector<Segment>& segments, const std::vector<std::string_view>& parts,
                   std::vector<std::string>& parameters) {
    if (parts.size() != segments.size()) return false;
    // Checked before anything is captured: most routes tried do not match.
    for (size_t i = 0; i < parts.size(); ++i) {
        const Segment& pattern = segments[i];
        const std::string_view part = parts[i];
        if (!pattern.Hole) {
            if (part != pattern.Prefix) return false;
            continue;
        }
        if (part.size() <= pattern.Prefix.size() + pattern.Suffix.size() || !part.starts_with(pattern.Prefix) ||
            !part.ends_with(pattern.Suffix))
            return false;
    }
    parameters.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        const Segment& pattern = segments[i];
        if (pattern.Hole)
            parameters.emplace_back(parts[i].substr(pattern.Prefix.size(),
                                                    parts[i].size() - pattern.Prefix.size() - pattern.Suffix.size()));
    }
    return true;
}

Reply Router::Dispatch(HostKind kind, Exchange& exchange) const {
    bool pathKnown = false;
    // Split once, not once per route, into a list this thread keeps (unless an outsized path grew it).
    thread_local std::vector<std::string_view> parts;
    if (parts.capacity() > 1024) std::vector<std::string_view>().swap(parts);
    SplitInto(exchange.Path, parts);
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
