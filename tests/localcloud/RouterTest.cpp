#include "CloudTestSupport.h"
#include "routes/Router.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::LocalCloud {
namespace {

using Testing::Json;

// The handlers keep a reference to seen, so the list must outlive the returned router.
Router MakeRouter(std::vector<std::string>& seen) {
    Router router;
    auto record = [&seen](const char* name) {
        return [&seen, name](const Exchange& exchange) {
            std::string entry = name;
            for (const auto& parameter : exchange.PathParameters) entry += " " + parameter;
            seen.push_back(entry);
            return Reply{200, entry, "text/plain"};
        };
    };
    router.Add(HostKind::ServiceApi, "GET", "/block/v3/list", record("list"));
    // Must come after the fixed route: the first match wins, and this hole would take "list" as a
    // parameter and answer "block list".
    router.Add(HostKind::ServiceApi, "GET", "/block/v3/{}", record("block"));
    // A hole may have fixed text behind it: "cls-table" captures "cls", while "cls-tables" does
    // not end as required.
    router.Add(HostKind::VersionTable, "GET", "/public/versions/{}-table", record("table"));
    router.Add(HostKind::Any, "DELETE", "/__admin/requests", record("admin"));
    return router;
}

TEST(RouterTest, MatchesSegmentsInOrderAndCapturesHoles) {
    struct Case {
        HostKind Kind;
        std::string Method, Path;
        int Status;
        std::string Body;
    };
    // 404 means no route fits the path on that host kind; 405 means the path fits but the method
    // does not, as with DELETE on /block/v3/x.
    const Case cases[] = {
        {HostKind::ServiceApi, "GET", "/block/v3/list", 200, "list"},  // the fixed route added first wins
        {HostKind::ServiceApi, "GET", "/block/v3/abc-1", 200, "block abc-1"},
        {HostKind::ServiceApi, "GET", "/block/v3/", 404, ""},  // a hole needs at least one character
        {HostKind::ServiceApi, "GET", "/block/v3/a/b", 404, ""},
        {HostKind::ServiceApi, "DELETE", "/block/v3/x", 405, ""},
        {HostKind::DevCenter, "GET", "/block/v3/list", 404, ""},  // another host kind
        {HostKind::VersionTable, "GET", "/public/versions/cls-table", 200, "table cls"},
        {HostKind::VersionTable, "GET", "/public/versions/-table", 404, ""},
        {HostKind::VersionTable, "GET", "/public/versions/cls-tables", 404, ""},
        {HostKind::Download, "DELETE", "/__admin/requests", 200, "admin"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> seen;
        Router router = MakeRouter(seen);
        Exchange exchange;
        exchange.Method = c.Method;
        exchange.Path = c.Path;
        auto reply = router.Dispatch(c.Kind, exchange);
        EXPECT_EQ(reply.Status, c.Status) << c.Method << " " << c.Path;
        if (c.Status == 200) {
            EXPECT_EQ(reply.Body, c.Body) << c.Path;
        }
        EXPECT_EQ(seen.size(), c.Status == 200 ? 1u : 0u) << c.Path;
    }
}

class ServerRoutingTest : public Testing::InProcessCloud {};

// The Host header picks the service as a name, whatever the case it was sent in, with a port or the
// final dot of a fully qualified name; header names match without regard to case either.
TEST_F(ServerRoutingTest, HostHeaderPicksTheServiceWhateverItsCasePortOrFinalDot) {
    struct Case {
        std::string HeaderName, Host;
        int Status;
    };
    const Case cases[] = {
        {"host", "versions.vela.example", 200},       {"Host", "Versions.VELA.example", 200},
        {"HOST", "versions.vela.example:443", 200},   {"host", "versions.vela.example.", 200},
        {"host", "VERSIONS.vela.example.:8443", 200}, {"host", "versions.vela.example.evil", 404},
        {"host", "xversions.vela.example", 404},      {"host", "", 400},
        {"x-host", "versions.vela.example", 400},
    };
    for (const auto& c : cases) {
        WireRequest request;
        request.Protocol = "HTTP/2";
        request.Method = "GET";
        request.Target = "/public/versions/cls-table";
        request.Headers = {{"user-agent", "test"}, {c.HeaderName, c.Host}};
        const WireAnswer answer = server->Answer(request);
        EXPECT_EQ(answer.Status, c.Status) << c.HeaderName << ": " << c.Host;
        if (c.Status == 200) {
            EXPECT_EQ(Json::parse(answer.Body)["V5.0"], "Vela 5") << c.Host;
            EXPECT_EQ(server->Log().Entries().back()["host"], "versions.vela.example") << c.Host;
        }
    }
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud
