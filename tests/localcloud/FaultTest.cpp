#include "CloudTestSupport.h"

#include <chrono>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

class FaultTest : public InProcessCloud {
protected:
    const std::string groupsUrl =
        std::string("https://devcenter.vela.example/cloud/vela-blocks/groups?token=") + DemoToken;
    const std::string tableUrl = "https://versions.vela.example/public/versions/cls-table";

    void SetFaults(const Json& rules) {
        auto result = AdminCall("POST", "/__admin/faults", rules.dump());
        ASSERT_EQ(result.Status, 200) << result.Body;
    }
};

// Over HTTP/1.1 a cut answer ends its connection short of the announced length; over HTTP/2 its
// stream is reset, and the other streams of the connection go on.
struct ProtocolCase {
    const char* Name;
    long Version;
    // HTTP/2 is asked for with one constant and reported with another, hence the separate fields.
    long Expected;
    CURLcode TruncatedCode;
};
const ProtocolCase Protocols[] = {
    {"HTTP/2", CURL_HTTP_VERSION_2TLS, CURL_HTTP_VERSION_2_0, CURLE_HTTP2_STREAM},
    {"HTTP/1.1", CURL_HTTP_VERSION_1_1, CURL_HTTP_VERSION_1_1, CURLE_PARTIAL_FILE},
};

TEST_F(FaultTest, EachKindBreaksTheAnswerItsOwnWay) {
    for (const ProtocolCase& protocol : Protocols) {
        SCOPED_TRACE(protocol.Name);
        client->SetHttpVersion(protocol.Version);
        auto normal = client->Get(groupsUrl);
        ASSERT_EQ(normal.Status, 200);
        EXPECT_EQ(normal.HttpVersion, protocol.Expected);

        SetFaults({{"kind", "error"}});
        auto error = client->Get(groupsUrl);
        EXPECT_EQ(error.Code, CURLE_OK);
        EXPECT_EQ(error.Status, 500);
        EXPECT_EQ(error.JsonBody()["code"], 500);
        EXPECT_EQ(error.JsonBody()["statusCode"], 500);

        SetFaults({{"kind", "error"}, {"status", 503}, {"body", R"({"statusCode":503,"msg":"busy"})"}});
        auto custom = client->Get(groupsUrl);
        EXPECT_EQ(custom.Status, 503);
        EXPECT_EQ(custom.JsonBody()["msg"], "busy");

        SetFaults({{"kind", "notJson"}});
        auto notJson = client->Get(groupsUrl);
        EXPECT_EQ(notJson.Status, 200);
        EXPECT_TRUE(Json::parse(notJson.Body, nullptr, false).is_discarded()) << notJson.Body;

        SetFaults({{"kind", "truncate"}});
        auto truncated = client->Get(groupsUrl);
        EXPECT_EQ(truncated.Code, protocol.TruncatedCode) << truncated.Error;
        EXPECT_LT(truncated.Body.size(), normal.Body.size());
        EXPECT_EQ(truncated.Body, normal.Body.substr(0, truncated.Body.size()));

        SetFaults({{"kind", "drip"}, {"dripBytes", 100}, {"dripIntervalMs", 1}});
        auto dripped = client->Get(groupsUrl);
        EXPECT_EQ(dripped.Code, CURLE_OK) << dripped.Error;
        EXPECT_EQ(dripped.Body, normal.Body);

        SetFaults({{"kind", "close"}});
        auto closed = client->Get(groupsUrl);
        EXPECT_NE(closed.Code, CURLE_OK);
        EXPECT_EQ(closed.Status, 0);
        EXPECT_TRUE(closed.Body.empty());

        // After the rules are removed the same request is answered normally again.
        ASSERT_EQ(AdminCall("DELETE", "/__admin/faults").Status, 200);
        EXPECT_EQ(client->Get(groupsUrl).Body, normal.Body);
    }
}

TEST_F(FaultTest, LatencyDelaysButKeepsTheAnswer) {
    SetFaults({{"kind", "latency"}, {"latencyMs", 150}});
    auto start = std::chrono::steady_clock::now();
    auto result = client->Get(groupsUrl);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.Status, 200);
    // Just a lower bound is checked, since a busy machine can add any amount of time.
    EXPECT_GE(elapsed, std::chrono::milliseconds(150));
}

TEST_F(FaultTest, EveryAndTimesChooseWhichRequestsFail) {
    struct Case {
        Json Rule;
        std::vector<long> Statuses;
    };
    // With every 3, requests 3 and 6 fail. With times 2, the first two fail. With every 2 and
    // times 1 together, request 2 fails and uses up the single firing, so request 4 passes.
    const Case cases[] = {
        {{{"kind", "error"}, {"every", 3}}, {200, 200, 500, 200, 200, 500}},
        {{{"kind", "error"}, {"times", 2}}, {500, 500, 200, 200, 200, 200}},
        {{{"kind", "error"}, {"every", 2}, {"times", 1}}, {200, 500, 200, 200, 200, 200}},
    };
    for (const auto& c : cases) {
        SetFaults(c.Rule);
        std::vector<long> statuses;
        for (size_t i = 0; i < c.Statuses.size(); ++i) statuses.push_back(client->Get(groupsUrl).Status);
        EXPECT_EQ(statuses, c.Statuses) << c.Rule.dump();
    }
}

TEST_F(FaultTest, RulesAreScopedByPathHostAndMethod) {
    struct Case {
        Json Rule;
        long GroupsStatus;
        long TableStatus;
    };
    // All conditions of a rule must hold together: the last rule needs GET and /cloud/, so it hits
    // the groups request and misses the table request. The POST rule hits neither, as both are
    // GET.
    const Case cases[] = {
        {{{"kind", "error"}, {"pathPrefix", "/public/"}}, 200, 500},
        {{{"kind", "error"}, {"pathPrefix", "/cloud/vela-blocks"}}, 500, 200},
        {{{"kind", "error"}, {"host", "versions.vela.example"}}, 200, 500},
        {{{"kind", "error"}, {"method", "POST"}}, 200, 200},
        {{{"kind", "error"}, {"method", "GET"}, {"pathPrefix", "/cloud/"}}, 500, 200},
    };
    for (const auto& c : cases) {
        SetFaults(Json::array({c.Rule}));
        EXPECT_EQ(client->Get(groupsUrl).Status, c.GroupsStatus) << c.Rule.dump();
        EXPECT_EQ(client->Get(tableUrl).Status, c.TableStatus) << c.Rule.dump();
    }
}

TEST_F(FaultTest, AdminDescribesCountsAndRefusesBadRulesWithoutLosingTheOldOnes) {
    SetFaults(Json{{"faults", Json::array({{{"kind", "error"}, {"every", 2}}})}});
    client->Get(groupsUrl);
    client->Get(groupsUrl);
    client->Get(groupsUrl);
    auto described = AdminCall("GET", "/__admin/faults").JsonBody()["faults"];
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0]["matched"], 3);
    EXPECT_EQ(described[0]["fired"], 1);

    const char* bad[] = {R"({"kind":"explode"})",
                         R"({"kind":"error","every":0})",
                         R"({"kind":"latency","latencyMs":-5})",
                         R"({"kind":"error","status":42})",
                         R"({"kind":1})",
                         R"({"kind":"error","every":"2"})",
                         "not json"};
    for (const char* body : bad) {
        auto result = AdminCall("POST", "/__admin/faults", body);
        EXPECT_EQ(result.Status, 400) << body;
    }
    EXPECT_EQ(AdminCall("GET", "/__admin/faults").JsonBody()["faults"].size(), 1u);

    ASSERT_EQ(AdminCall("POST", "/__admin/faults/add", R"({"kind":"latency","latencyMs":1})").Status, 200);
    EXPECT_EQ(AdminCall("GET", "/__admin/faults").JsonBody()["faults"].size(), 2u);
}

TEST_F(FaultTest, AdminRequestsAreNeverFaulted) {
    SetFaults({{"kind", "close"}, {"pathPrefix", "/"}});
    EXPECT_EQ(AdminCall("GET", "/__admin/faults").Status, 200);
    EXPECT_EQ(AdminCall("GET", "/__admin/requests").Status, 200);
}

TEST_F(FaultTest, WorldFaultsApplyFromTheStart) {
    WorldCopy world;
    auto settings = world.Read("world.json");
    settings["faults"] = Json::array({{{"kind", "error"}, {"pathPrefix", "/public/"}, {"times", 1}}});
    // The rule must be in the file before the server starts. Its single firing explains the 500
    // followed by a 200.
    world.Write("world.json", settings);
    ServerOptions options;
    options.WorldFolder = world.Folder();
    StartServer(options);
    EXPECT_EQ(client->Get(tableUrl).Status, 500);
    EXPECT_EQ(client->Get(tableUrl).Status, 200);
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
