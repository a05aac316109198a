// Routes a request to its handler by host kind, method and path pattern. Endpoints are added in
// groups (one Register function per service, see the *Routes.h headers), so a new endpoint is one
// more Add call. Routes are added before the server starts; Dispatch is then safe from any thread.
#pragma once

#include "routes/Exchange.h"
#include "world/HostTable.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Vela::LocalCloud {

using Handler = std::function<Reply(const Exchange&)>;

class Router {
public:
    // `pathPattern` is matched segment by segment against the whole path; a "{}" in a segment
    // matches one or more characters other than '/' (e.g. "/cls/arannotation/{}",
    // "/public/versions/{}-table"), and what it matched becomes one of Exchange::PathParameters.
    void Add(HostKind kind, std::string method, const std::string& pathPattern, Handler handler);

    // Runs the matching handler. No route for the path gives 404, a route for the path with another
    // method gives 405; both with a JSON body.
    Reply Dispatch(HostKind kind, Exchange& exchange) const;

private:
    // One segment of a pattern: the text before its hole and after it, or the whole text when
    // it has none.
    struct Segment {
        std::string Prefix;
        std::string Suffix;
        bool Hole = false;
    };
    struct Route {
        HostKind Kind;
        std::string Method;
        std::vector<Segment> Segments;
        Handler Run;
    };
    // Whether the path's segments `parts` fit the route's `segments`; the holes' text goes to
    // `parameters` when they do.
    static bool Match(const std::vector<Segment>& segments, const std::vector<std::string_view>& parts,
                      std::vector<std::string>& parameters);
    std::vector<Route> routes;
};

}  // namespace Tessel::Vela::LocalCloud
