// The signed operations, sign-in, downloads and the version tables on the wire, and every injected
// fault ending in the callback it should (nothing hangs).
#include "service/CloudFixture.h"

#include "base/HttpClient.h"

#include "service/blocks/BlockRequests.h"
#include "service/catalogue/CLS.h"
#include "service/catalogue/DevCenter.h"
#include "service/account/GetRightRequest.h"
#include "service/Network/Asset.h"
#include "service/Network/ServiceRequest.h"
#include "service/Network/WebResultExtension.h"

#include <set>

namespace Tessel::Vela::Service::Testing {
namespace {

using namespace Network;

// The two texts are joined by the compiler, which works just as long as the macro expands to a
// string literal.
const std::string LobbyHost = "clsv3" VELA_API_DOMAIN_SUFFIX;

// Shared steps of the tests below. Callbacks run while Pump is turning, so the helpers start an
// exchange, set a flag in its callback and pump until the flag is seen.
class WebClientTest : public CloudTest {
protected:
    // Gives a new request each time, since one object carries a single exchange at a time. Tests
    // that run several at once need one object for each.
    std::shared_ptr<CLSRequest> LobbyRequest() {
        auto request = std::make_shared<CLSRequest>(3, ServerSettings());
        request->ApiKey(DemoApiKey);
        request->AppId(LobbyAppId);
        request->ApiSecret = DemoApiSecret;
        return request;
    }

    // Sends `count` signed GETs to the lobby host at `prefix` + i; each one writes its error text to
    // outcomes[i] and counts itself in `completed` when it ends.
    std::vector<std::shared_ptr<CLSRequest>> SendNumbered(const std::string& prefix, int count,
                                                          std::vector<std::string>& outcomes, int& completed) {
        // The slots are all made before the first send, because the callbacks write through an
        // index and a later resize would move the strings. The caller has to keep outcomes and
        // completed alive until every exchange has ended.
        outcomes.assign(static_cast<std::size_t>(count), std::string());
        std::vector<std::shared_ptr<CLSRequest>> requests;
        for (int i = 0; i < count; ++i) {
            auto request = LobbyRequest();
            // The table lives for one pass of the loop while the exchange ends later, in Pump, so
            // Get has to be done with it when it returns.
            StringTable query{{"index", std::to_string(i)}};
            // The index is captured by value because i has moved on by the time a callback runs;
            // the two results are captured by reference so that the caller sees them.
            EXPECT_TRUE(request->Get("https://" + LobbyHost + prefix + std::to_string(i), DemoApiSecret, &query,
                                     [&outcomes, &completed, i](const Engine::HttpRequest& done) {
                                         outcomes[static_cast<std::size_t>(i)] = done.error();
                                         ++completed;
                                     }));
            // Keeping the objects lets a caller dispose of a single exchange by its index.
            requests.push_back(request);
        }
        return requests;
    }

    // Sends a signed GET and decodes the answer as a CloudServiceResult.
    std::shared_ptr<CloudServiceResult> SignedGet(const std::string& url, StringTable& query) {
        // Signing adds timestamp and signature to the caller's table, so a caller that wants a
        // clean second request passes a new table. If the exchange does not end while Pump waits,
        // the result stays null, which is why callers check for null before reading it.
        auto request = LobbyRequest();
        bool finished = false;
        std::shared_ptr<CloudServiceResult> result;
        EXPECT_TRUE(request->Get(url, DemoApiSecret, &query, [&](const Engine::HttpRequest& done) {
            result = WebResultExtension::ParseWebResult<CloudServiceResult>(done);
            finished = true;
        }));
        EXPECT_TRUE(Pump([&] { return finished; }));
        return result;
    }

    // The service record that goes with LobbyRequest: the same app id, for tests that go through
    // the catalogue operation instead of a single request.
    CLSInfo Lobby() const {
        CLSInfo info("", "3.0", Server().Settings().apiDomainSuffix);
        info.Access = DemoAccess();
        info.AppID = LobbyAppId;
        info.VersionString = "5.0";
        return info;
    }

    // Both optional members are none before the answer and also after a failure, so finished is
    // what tells the two apart.
    struct AnnotationPage {
        bool finished = false;
        Optional<std::vector<AnnotationData>> items;
        Optional<PageInfo> page;
    };
    AnnotationPage ListLobbyAnnotations() {
        AnnotationPage result;
        // The CLS object is a temporary that is gone before Pump starts, so the running operation
        // must not depend on it. The callback writes into result, which stays in place until the
        // pumping is over.
        CLS(Lobby(), false, ServerSettings())
            .GetAnnotationList(
                [&](auto items, auto page) {
                    result.items = items;
                    result.page = page;
                    result.finished = true;
                },
                Optional<PageInfo>::CreateSome(PageInfo{1, 5, 0, 0}));
        EXPECT_TRUE(Pump([&] { return result.finished; }));
        return result;
    }
};

// Two views of one request are compared: status 0 says that the server accepted the signature over
// the sorted keys, and its log shows the keys in the order they were inserted, pageSize before
// pageNum.
TEST_F(WebClientTest, KeysAreSentInInsertionOrderAndSignedSorted) {
    StringTable query{{"apiKey", DemoApiKey}, {"appId", LobbyAppId}, {"pageSize", "2"}, {"pageNum", "1"}};
    auto result = SignedGet("https://" + LobbyHost + "/cls/arannotations", query);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->StatusCode(), 0) << result->Msg();
    const auto requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["queryKeys"],
              nlohmann::json::array({"apiKey", "appId", "pageSize", "pageNum", "timestamp", "signature"}));
}

TEST_F(WebClientTest, WrongSecretIsRefusedByTheServer) {
    StringTable query{{"apiKey", DemoApiKey}, {"appId", LobbyAppId}};
    auto request = LobbyRequest();
    bool finished = false;
    std::shared_ptr<CloudServiceResult> result;
    // The object still holds the right secret in ApiSecret. The refusal shows that the secret
    // passed to the call is the one that signs.
    request->Get("https://" + LobbyHost + "/cls/arannotations", "not-the-secret", &query,
                 [&](const Engine::HttpRequest& done) {
                     result = WebResultExtension::ParseWebResult<CloudServiceResult>(done);
                     finished = true;
                 });
    ASSERT_TRUE(Pump([&] { return finished; }));
    ASSERT_NE(result, nullptr);
    // The refusal arrives as a decodable answer, so the caller gets a result with its code instead
    // of null.
    EXPECT_EQ(result->StatusCode(), 401);
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "401: invalid signature"));
}

TEST_F(WebClientTest, AddressEndingInQuestionMarkGetsNoSecondOne) {
    StringTable withMark{{"apiKey", DemoApiKey}, {"appId", LobbyAppId}, {"pageNo", "1"}, {"limit", "1"}};
    auto result = SignedGet("https://" + LobbyHost + "/cls/v4/list?", withMark);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->StatusCode(), 0) << result->Msg();
    // A second table is needed because the first call has added its timestamp and signature to the
    // other one.
    StringTable withoutMark{{"apiKey", DemoApiKey}, {"appId", LobbyAppId}, {"pageNo", "1"}, {"limit", "1"}};
    result = SignedGet("https://" + LobbyHost + "/cls/v4/list", withoutMark);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->StatusCode(), 0) << result->Msg();
    for (const auto& request : NewRequests()) {
        EXPECT_EQ(request["path"], "/cls/v4/list");
        EXPECT_EQ(request["queryKeys"][0], "apiKey") << "a second '?' would have made the first key \"?apiKey\"";
    }
}

TEST_F(WebClientTest, ValuesThatNeedEncodingStillVerify) {
    // The search text holds quotes, '&', '=', '/', '?' and a non-ASCII letter. Left unencoded, the
    // '&' alone would cut the value short and add a stray key to the query.
    StringTable query{{"apiKey", DemoApiKey},
                      {"appId", LobbyAppId},
                      {"pageNo", "1"},
                      {"limit", "5"},
                      {"searchParam", GetCLSMapListRequest::SearchParam("a \"b\" & c=d/é?")}};
    auto result = SignedGet("https://" + LobbyHost + "/cls/v4/list", query);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->StatusCode(), 0) << "the server verifies the signature over the decoded values: "
                                       << result->Msg();
    const auto requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The server's decoded value must equal the text that was signed, character for character.
    EXPECT_EQ(requests[0]["query"]["searchParam"], GetCLSMapListRequest::SearchParam("a \"b\" & c=d/é?"));
}

TEST_F(WebClientTest, EmptyPostStillSendsThreeParts) {
    auto request = LobbyRequest();
    bool finished = false;
    // Neither fields nor files are given. The time stamp and signature are still sent, as form
    // parts, and a placeholder file named "---" with no content takes the place of the missing
    // files.
    ASSERT_TRUE(request->Post("https://" + LobbyHost + "/cls/arannotation", DemoApiSecret, nullptr, nullptr,
                              [&](const Engine::HttpRequest&) { finished = true; }));
    ASSERT_TRUE(Pump([&] { return finished; }));
    const auto requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["formParts"], nlohmann::json::array({"timestamp", "signature", "---"}));
    EXPECT_EQ(requests[0]["files"]["---"]["fileName"], "---.dat");
    EXPECT_EQ(requests[0]["files"]["---"]["size"], 0);
    EXPECT_NE(requests[0]["contentType"].get<std::string>().find("multipart/form-data; boundary="), std::string::npos);
    // For a POST the signature travels in the form, so the address carries no query at all.
    EXPECT_EQ(requests[0]["queryKeys"], nlohmann::json::array());
}

TEST_F(WebClientTest, PngFilePartsAreLabelledAsImages) {
    auto request = LobbyRequest();
    StringTable fields{{"apiKey", DemoApiKey}, {"appId", LobbyAppId}, {"name", "with picture"}};
    // metaFile begins with the eight-byte PNG signature but is no complete picture, which is
    // already enough for the image type and the .png name. tvaFile holds JSON text and keeps the
    // general binary type.
    BytesTable files{{"tvaFile", R"({"version":"0.5"})"}, {"metaFile", std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR"}};
    bool finished = false;
    std::shared_ptr<CloudServiceResult> result;
    ASSERT_TRUE(request->Post("https://" + LobbyHost + "/cls/arannotation", DemoApiSecret, &fields, &files,
                              [&](const Engine::HttpRequest& done) {
                                  result = WebResultExtension::ParseWebResult<CloudServiceResult>(done);
                                  finished = true;
                              }));
    ASSERT_TRUE(Pump([&] { return finished; }));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->StatusCode(), 0) << result->Msg();
    const auto requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["files"]["metaFile"]["fileName"], "metaFile.png");
    EXPECT_EQ(requests[0]["files"]["metaFile"]["contentType"], "image/png");
    EXPECT_EQ(requests[0]["files"]["tvaFile"]["contentType"], "application/octet-stream");
}

TEST_F(WebClientTest, SecondGetIsRefusedWhileTheFirstRuns) {
    // The delay keeps the first exchange running while the refused calls are made. Without it the
    // answer might arrive first and free the object.
    SetFaults({{"kind", "latency"}, {"pathPrefix", "/cls/arannotations"}, {"latencyMs", 400}});
    auto request = LobbyRequest();
    int completions = 0;
    StringTable first{{"apiKey", DemoApiKey}, {"appId", LobbyAppId}};
    ASSERT_TRUE(request->Get("https://" + LobbyHost + "/cls/arannotations", DemoApiSecret, &first,
                             [&](const Engine::HttpRequest&) { ++completions; }));
    const auto handle = request->Handle();
    StringTable second{{"apiKey", DemoApiKey}};
    // A callback from this refused call would add 100, so the final count of 1 proves both that
    // the first callback ran once and that this one did not.
    EXPECT_FALSE(request->Get("https://" + LobbyHost + "/cls/arannotations", DemoApiSecret, &second,
                              [&](const Engine::HttpRequest&) { completions += 100; }));
    // The object is busy for any method, not just for a second GET.
    EXPECT_FALSE(request->Delete("https://" + LobbyHost + "/cls/arannotation/x", DemoApiSecret, nullptr, nullptr));
    EXPECT_FALSE(request->Post("https://" + LobbyHost + "/cls/arannotation", DemoApiSecret, nullptr, nullptr, nullptr));
    // The table would hold a timestamp had signing begun, so the refusal has to come before the
    // table is touched.
    EXPECT_FALSE(second.Contains("timestamp")) << "a refused call changes nothing";
    // The running exchange keeps its handle; a refused call must not replace it.
    EXPECT_EQ(request->Handle(), handle);
    ASSERT_TRUE(Pump([&] { return completions > 0; }));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(request->Handle(), nullptr) << "the handle is released after completion";
    EXPECT_EQ(NewRequests().size(), 1u);
    // Once the first has ended, the object may make its next exchange.
    StringTable third{{"apiKey", DemoApiKey}, {"appId", LobbyAppId}};
    // This call is accepted because the handle was released when the first exchange ended.
    EXPECT_TRUE(request->Get("https://" + LobbyHost + "/cls/arannotations", DemoApiSecret, &third,
                             [&](const Engine::HttpRequest&) { ++completions; }));
    ASSERT_TRUE(Pump([&] { return completions == 2; }));
}

TEST_F(WebClientTest, ManyExchangesAtOnceEachGoOutWithTheirOwnMethodAndParts) {
    // More exchanges than the client hands to curl at once, so handles are kept and reused: a reused
    // handle must carry nothing of its previous exchange (a GET after a POST sends no body).
    constexpr int Count = 90;
    std::vector<std::shared_ptr<CLSRequest>> requests;
    int completed = 0;
    for (int i = 0; i < Count; ++i) {
        auto request = LobbyRequest();
        const std::string url = "https://" + LobbyHost + "/cls/probe/" + std::to_string(i);
        // Every end is counted, whatever the answer, because the test is about what the server
        // received.
        auto done = [&](const Engine::HttpRequest&) { ++completed; };
        StringTable fields{{"index", std::to_string(i)}};
        // The three methods alternate so that a handle is likely to be reused for a different
        // method than it last carried.
        switch (i % 3) {
        case 0: ASSERT_TRUE(request->Post(url, DemoApiSecret, &fields, nullptr, done)); break;
        case 1: ASSERT_TRUE(request->Get(url, DemoApiSecret, &fields, done)); break;
        default: ASSERT_TRUE(request->Delete(url, DemoApiSecret, &fields, done)); break;
        }
        requests.push_back(request);
    }
    ASSERT_TRUE(Pump([&] { return completed == Count; }));
    const auto seen = NewRequests("/cls/probe/");
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(Count));
    for (const auto& entry : seen) {
        // The log is not assumed to be in sending order. The index is read back from the path, and
        // the expected method follows from it by the same remainder as in the sending loop.
        const int index = std::stoi(entry["path"].get<std::string>().substr(std::string("/cls/probe/").size()));
        const char* method = index % 3 == 0 ? "POST" : index % 3 == 1 ? "GET" : "DELETE";
        EXPECT_EQ(entry["method"], method) << index;
        if (index % 3 == 0) {
            // A POST carries its fields in the form and leaves them out of the query; GET and
            // DELETE do the reverse.
            EXPECT_EQ(entry["form"]["index"], std::to_string(index));
            EXPECT_FALSE(entry["query"].contains("index"));
        } else {
            EXPECT_EQ(entry["query"]["index"], std::to_string(index));
            // Form parts on a GET or DELETE would be left over from an earlier POST on the same
            // handle.
            EXPECT_TRUE(entry["formParts"].empty()) << index;
        }
    }
}

// The client offers HTTP/2 and the server takes it: with a budget of one connection, exchanges sent
// at once are multiplexed on it, each answered on its own stream.
TEST_F(WebClientTest, ExchangesAtOnceGoOverHttp2OnOneConnection) {
    // The client's settings are shared by the process, so the current ones are kept and put back
    // after the exchanges.
    const Engine::HttpClientSettings before = Engine::HttpClient::settings();
    Engine::HttpClientSettings single = before;
    single.maxConnectionsPerHost = 1;
    Engine::HttpClient::Configure(single);
    constexpr int Count = 40;
    std::vector<std::shared_ptr<CLSRequest>> requests;
    // Both lists have their full size from the start, so each callback writes to its own slot and
    // the order of completion does not matter.
    std::vector<std::string> protocols(Count);
    std::vector<long> statuses(Count);
    int completed = 0;
    for (int i = 0; i < Count; ++i) {
        auto request = LobbyRequest();
        StringTable query{{"apiKey", DemoApiKey}, {"appId", LobbyAppId}, {"pageSize", "2"}, {"pageNum", "1"}};
        ASSERT_TRUE(request->Get("https://" + LobbyHost + "/cls/arannotations", DemoApiSecret, &query,
                                 [&, i](const Engine::HttpRequest& done) {
                                     protocols[static_cast<std::size_t>(i)] = done.protocol();
                                     statuses[static_cast<std::size_t>(i)] = done.responseCode();
                                     ++completed;
                                 }));
        requests.push_back(request);
    }
    const bool finished = Pump([&] { return completed == Count; });
    // The settings go back before the assertion, because a failed ASSERT leaves the test at once
    // and would skip the line.
    Engine::HttpClient::Configure(before);
    ASSERT_TRUE(finished);
    // Every single exchange has to report HTTP/2; one that fell back to HTTP/1.1 lowers the count
    // below 40.
    EXPECT_EQ(std::count(protocols.begin(), protocols.end(), "HTTP/2"), Count);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200L), Count);
    EXPECT_EQ(NewRequests("/cls/arannotations").size(), static_cast<std::size_t>(Count));
}

TEST_F(WebClientTest, AnExchangeDisposedWhileWaitingForAConnectionEndsAbortedAndNeverGoesOut) {
    // The delay holds the first exchanges on the connection, so the last of the 80 is still
    // waiting when it is disposed of.
    SetFaults({{"kind", "latency"}, {"pathPrefix", "/cls/wait/"}, {"latencyMs", 40}});
    // One connection: a few dozen exchanges at most are in flight on it, even over HTTP/2.
    const Engine::HttpClientSettings before = Engine::HttpClient::settings();
    // The copy changes just the budget and keeps every other setting.
    Engine::HttpClientSettings single = before;
    single.maxConnectionsPerHost = 1;
    Engine::HttpClient::Configure(single);
    constexpr int Count = 80;
    std::vector<std::string> outcomes;
    int completed = 0;
    const auto requests = SendNumbered("/cls/wait/", Count, outcomes, completed);
    // The last one waits behind the others (a few per connection are in flight).
    requests.back()->Dispose();
    const bool finished = Pump([&] { return completed == Count; });
    Engine::HttpClient::Configure(before);
    ASSERT_TRUE(finished);
    // A disposed exchange still runs its callback, with this error text, which is why the test can
    // wait for all 80 completions.
    EXPECT_EQ(outcomes.back(), "Request aborted");
    // The server has nothing at these paths, so an ordinary end is a 404. The other 79 must all
    // show it: disposing of one exchange leaves its neighbours alone.
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "HTTP 404"), Count - 1);
    // The log holds 79 entries, so the disposed exchange ended without being sent.
    EXPECT_EQ(NewRequests("/cls/wait/").size(), static_cast<std::size_t>(Count - 1));
    EXPECT_EQ(Invoker::PendingCount(), 0u);
}

// Sends `count` exchanges at once to a host of its own (so that no connection left open by an earlier
// exchange is counted) under a budget of `budget` connections per host, and gives the numbers of the
// connections the server saw them on.
std::set<std::uint64_t> ConnectionsUsed(CloudServer& server, long budget, int count) {
    // With the answers delayed, the exchanges overlap. Fast answers could be served one after
    // another over fewer connections than the budget allows.
    server.SetFaults({{"kind", "latency"}, {"pathPrefix", "/budget/"}, {"latencyMs", 30}});
    const Engine::HttpClientSettings before = Engine::HttpClient::settings();
    Engine::HttpClientSettings limited = before;
    limited.maxConnectionsPerHost = budget;
    Engine::HttpClient::Configure(limited);
    // The budget is part of the host name, for example "budget3" and the suffix, so runs with
    // different budgets do not share connections.
    const std::string host = "budget" + std::to_string(budget) + VELA_API_DOMAIN_SUFFIX;
    std::vector<std::shared_ptr<CLSRequest>> requests;
    int completed = 0;
    for (int i = 0; i < count; ++i) {
        auto request = std::make_shared<CLSRequest>(3, server.Settings());
        request->ApiKey(DemoApiKey);
        request->AppId(LobbyAppId);
        request->ApiSecret = DemoApiSecret;
        StringTable query{{"index", std::to_string(i)}};
        EXPECT_TRUE(request->Get("https://" + host + "/budget/" + std::to_string(i), DemoApiSecret, &query,
                                 [&](const Engine::HttpRequest&) { ++completed; }));
        requests.push_back(request);
    }
    const bool finished = Pump([&] { return completed == count; });
    // Settings and faults are put back before the outcome is checked, so a run that timed out does
    // not affect the next budget.
    Engine::HttpClient::Configure(before);
    server.ClearFaults();
    // The function returns a value, and the ASSERT macros work just in functions that return void,
    // so a failure is recorded here and the function carries on.
    EXPECT_TRUE(finished);
    std::set<std::uint64_t> connections;
    for (const auto& entry : server.Requests()) {
        // The log covers the server's whole life, so entries are filtered by host. The set folds
        // repeated numbers: 60 requests on two connections leave two entries.
        if (entry["host"] == host) connections.insert(entry["connection"].get<std::uint64_t>());
    }
    // A zero would be a request logged without a connection number, and it would be counted as one
    // more connection.
    EXPECT_EQ(connections.count(0), 0u) << "every request names its connection";
    return connections;
}

// The values lie below, at and above a thread count of three, so there are runs where some threads
// get no connection and runs where threads get several.
constexpr long Budgets[] = {1, 2, 3, 5, 8};

// The configured count is limited to 1 to 8 for the expectation: a setting of 0 counts as one
// thread and 12 as eight.
std::size_t NetworkThreads() {
    return static_cast<std::size_t>(std::clamp(Engine::HttpClient::settings().networkThreads, 1L, 8L));
}

// The network threads share the connection budget out: together they never open more connections
// to a host than it allows, and each thread that has a share carries exchanges on its own
// connection (HTTP/2 multiplexes them, so one per thread is enough).
TEST_F(WebClientTest, TheNetworkThreadsTogetherNeverOpenMoreConnectionsPerHostThanAllowed) {
    for (const long budget : Budgets) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        const auto connections = ConnectionsUsed(Server(), budget, 60);
        // With three threads, a budget of 2 demands exactly two connections, since both limits
        // meet. A budget of 8 allows from three to eight, because HTTP/2 lets one connection per
        // thread carry everything.
        EXPECT_LE(connections.size(), static_cast<std::size_t>(budget));
        EXPECT_GE(connections.size(), std::min(NetworkThreads(), static_cast<std::size_t>(budget)))
            << "every thread with a share of the budget carries exchanges";
    }
}

// Exchanges dealt out to every network thread, some in flight and some still waiting for room on
// their thread's connection, are disposed of at once: each of them ends as aborted, every other one
// is answered, and nothing is left pending on any thread.
TEST_F(WebClientTest, ExchangesDisposedOnEveryNetworkThreadEndAbortedAndTheRestAreAnswered) {
    // The long delay means that the first exchanges are still unanswered when the disposals start,
    // so both running and waiting ones are hit.
    SetFaults({{"kind", "latency"}, {"pathPrefix", "/spread/"}, {"latencyMs", 300}});
    const Engine::HttpClientSettings before = Engine::HttpClient::settings();
    Engine::HttpClientSettings limited = before;
    limited.maxConnectionsPerHost = 3;  // one connection per thread at the default thread count
    Engine::HttpClient::Configure(limited);
    constexpr int Count = 160;
    std::vector<std::string> outcomes;
    int completed = 0;
    const auto requests = SendNumbered("/spread/", Count, outcomes, completed);
    // Every seventh, and the last few (they wait behind the others on every thread).
    auto disposed = [](int i) { return i % 7 == 3 || i >= Count - 6; };
    for (int i = 0; i < Count; ++i) {
        // This picks 3, 10, 17 and so on up to 157, and also 154 to 159. Together that is 28 of
        // the 160 exchanges, which leaves 132 to be answered.
        if (disposed(i)) requests[static_cast<std::size_t>(i)]->Dispose();
    }
    const bool finished = Pump([&] { return completed == Count; });
    Engine::HttpClient::Configure(before);
    ASSERT_TRUE(finished);
    // The indexes that reached the server, gathered in a set because the log's order says nothing
    // about the sending order.
    std::set<int> logged;
    for (const auto& entry : NewRequests("/spread/")) {
        logged.insert(std::stoi(entry["path"].get<std::string>().substr(std::string("/spread/").size())));
    }
    for (int i = 0; i < Count; ++i) {
        if (disposed(i)) {
            // For most disposed exchanges just the outcome is checked. One that was already in
            // flight may or may not be in the server's log, so the log is not consulted for it.
            EXPECT_EQ(outcomes[static_cast<std::size_t>(i)], "Request aborted") << i;
        } else {
            EXPECT_EQ(outcomes[static_cast<std::size_t>(i)], "HTTP 404") << i;
            EXPECT_EQ(logged.count(i), 1u) << i;
        }
    }
    // The last six had the whole queue before them, so for these the absence from the log can be
    // demanded.
    for (int i = Count - 6; i < Count; ++i) EXPECT_EQ(logged.count(i), 0u) << "waited, never went out: " << i;
    EXPECT_EQ(Invoker::PendingCount(), 0u);
    // Two separate counts have to reach zero: callbacks not yet delivered and exchanges the client
    // still holds.
    EXPECT_EQ(Engine::HttpClient::activeCount(), 0u);
}

TEST_F(WebClientTest, ServerErrorWithJsonBodyIsDecoded) {
    // The rule carries no "times", so it also answers the catalogue call at the end of the test.
    SetFaults({{"kind", "error"},
               {"pathPrefix", "/cls/arannotations"},
               {"status", 500},
               {"body", R"({"statusCode": 500, "msg": "x"})"}});
    StringTable query{{"apiKey", DemoApiKey}, {"appId", LobbyAppId}};
    auto result = SignedGet("https://" + LobbyHost + "/cls/arannotations", query);
    ASSERT_NE(result, nullptr);
    // The HTTP status 500 does not keep the body from being decoded; code and message come from
    // the JSON.
    EXPECT_EQ(result->GetStatusCode(), 500);
    EXPECT_EQ(result->GetMsg(), "x");
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "500: x"));
    // The catalogue operation on the same answer reports failure.
    const auto page = ListLobbyAnnotations();
    // The operation passes on neither items nor page data, even though the answer itself could be
    // decoded.
    EXPECT_TRUE(page.items.OnNone());
    EXPECT_TRUE(page.page.OnNone());
}

TEST_F(WebClientTest, AnswerWithoutStatusMembersHasTheNoCodeDefault) {
    SetFaults(
        {{"kind", "error"}, {"pathPrefix", "/cls/arannotations"}, {"status", 200}, {"body", R"({"result": {}})"}});
    StringTable query{{"apiKey", DemoApiKey}, {"appId", LobbyAppId}};
    auto result = SignedGet("https://" + LobbyHost + "/cls/arannotations", query);
    ASSERT_NE(result, nullptr);
    // Success is 0, so a missing status code needs a default other than 0. Otherwise any JSON
    // object would pass as a good answer.
    EXPECT_EQ(result->StatusCode(), -999);
    EXPECT_EQ(result->Msg(), "");
    EXPECT_TRUE(log->Contains("-999: "));
    EXPECT_TRUE(ListLobbyAnnotations().items.OnNone()) << "-999 is not success";
}

TEST_F(WebClientTest, SignInAnswerWithoutCodeCountsAsSuccess) {
    SetFaults({{"kind", "error"},
               {"pathPrefix", "/user/login/mobile"},
               {"status", 200},
               {"body", R"({"apiKey": "k", "apiSecret": "s", "token": "t"})"}});
    bool finished = false;
    Optional<AccessInfo> access;
    Optional<std::string> token;
    // The server's answer is replaced by the fault, so the password has no effect on the outcome.
    DevCenter::Login(ServerSettings(), AccountInfo{DemoUser, "anything"}, [&](auto a, auto t) {
        access = a;
        token = t;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    // Sign-in differs from the signed operations here: its answer has no code member, and that
    // counts as success instead of becoming -999.
    ASSERT_TRUE(access.OnSome());
    EXPECT_EQ(access.Value().APIKey, "k");
    EXPECT_EQ(access.Value().APISecret, "s");
    EXPECT_EQ(token.Value(), "t");
}

TEST_F(WebClientTest, SignInWithNonZeroCodeFails) {
    SetFaults({{"kind", "error"},
               {"pathPrefix", "/user/login/mobile"},
               {"status", 200},
               {"body", R"({"code": 7, "message": "locked", "apiKey": "k", "apiSecret": "s", "token": "t"})"}});
    bool finished = false;
    // It starts with a value so that finding none proves that the callback delivered none. The
    // body does contain keys and a token, but code 7 must keep them from being handed out.
    Optional<AccessInfo> access = Optional<AccessInfo>::CreateSome({});
    DevCenter::Login(ServerSettings(), AccountInfo{DemoUser, DemoPassword}, [&](auto a, auto) {
        access = a;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    EXPECT_TRUE(access.OnNone());
    EXPECT_TRUE(log->Contains("7: locked"));
}

TEST_F(WebClientTest, CompletionThatThrowsIsLoggedAndTheExchangeStillEnds) {
    auto request = std::make_shared<GetRightRequest>(ServerSettings());
    request->Token(DemoToken);
    bool called = false;
    ASSERT_TRUE(request->Send([&](bool) {
        called = true;
        // The exception leaves the callback before the exchange has finished its own steps, so it
        // has to be caught and logged by the code that made the call.
        throw std::runtime_error("callback exploded");
    }));
    // The flag is set before the throw and so does not prove that the exchange ended; the pending
    // count has to fall to zero as well.
    ASSERT_TRUE(Pump([&] { return called && Invoker::PendingCount() == 0; }));
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "callback exploded"));
    // The handle is released even though the callback failed.
    EXPECT_EQ(request->Handle(), nullptr);
}

TEST_F(WebClientTest, ProgressIsReportedAndADownloadReturnsTheBytes) {
    const CLSInfo lobby = Lobby();
    std::vector<float> fractions;
    const std::string* received = nullptr;
    std::string copy;
    bool finished = false;
    auto handle = Asset::Get(
        StudioVersionTable::Url(ServerSettings()),
        [&](const std::string* bytes) {
            // The pointer is kept just to tell bytes from null. The content is copied inside the
            // callback, because the buffer is not assumed to outlive it.
            received = bytes;
            if (bytes) copy = *bytes;
            finished = true;
        },
        [&](float fraction) { fractions.push_back(fraction); });
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(Pump([&] { return finished; }));
    ASSERT_NE(received, nullptr);
    EXPECT_NE(copy.find("\"latest\""), std::string::npos);
    ASSERT_FALSE(fractions.empty());
    // Progress runs from 0 to 1, and the last report has to stand for the complete download.
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
    // The returned handle can still be read after the callback has run, as long as the caller
    // holds it.
    EXPECT_EQ(handle->responseCode(), 200);
}

TEST_F(WebClientTest, DownloadOfAMissingFileGivesNull) {
    bool finished = false;
    // It starts at the value opposite to the expected one, so a callback that never set it would
    // fail the test.
    bool gotBytes = true;
    Asset::Get("https://" VELA_DOWNLOAD_HOST "/files/no-such-file", [&](const std::string* bytes) {
        gotBytes = bytes != nullptr;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    // The 404 may well come with a body, but the callback gets null instead of the error page.
    EXPECT_FALSE(gotBytes);
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "HTTP 404"));
}

TEST_F(WebClientTest, VersionTablesMapTheServersNames) {
    // Both tables are fetched at once, and the count lets one Pump wait for them in either order.
    int finished = 0;
    Optional<VersionMapper> cls, product;
    VelaPortal::GetCLSTable(ServerSettings(), [&](auto mapper) {
        cls = mapper;
        ++finished;
    });
    VelaPortal::GetBlockTable(ServerSettings(), [&](auto mapper) {
        product = mapper;
        ++finished;
    });
    ASSERT_TRUE(Pump([&] { return finished == 2; }));
    ASSERT_TRUE(cls.OnSome());
    EXPECT_EQ(cls.Value().MapVersionOrDefault("3.0"), "Vela 3");
    EXPECT_EQ(cls.Value().MapVersionOrDefault("2.9"), "Unrecognized-2.9");
    ASSERT_TRUE(product.OnSome());
    EXPECT_EQ(product.Value().MapVersionOrDefault("esm2-8"), "8 (current)");
    // "esm2-9" is missing from the server's table, so its prefix is cut off and "9" remains.
    EXPECT_EQ(product.Value().MapVersionOrDefault("esm2-9"), "9");
    // The mappers are also kept in VelaPortal, where later calls find them without a new download.
    EXPECT_TRUE(VelaPortal::CLSMapper().OnSome());
    EXPECT_TRUE(VelaPortal::BlockMapper().OnSome());
}

TEST_F(WebClientTest, TableThatIsNotAllStringsStaysEmptyAndIsAskedForAgain) {
    // The rule holds for one answer, so the second request gets the server's real table. The value
    // 3 is a number where a string is needed.
    SetFaults({{"kind", "error"},
               {"pathPrefix", "/public/versions/cls-table"},
               {"status", 200},
               {"body", R"({"V3.0": 3})"},
               {"times", 1}});
    bool finished = false;
    Optional<VersionMapper> first = Optional<VersionMapper>::CreateSome({});
    VelaPortal::GetCLSTable(ServerSettings(), [&](auto mapper) {
        first = mapper;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    EXPECT_TRUE(first.OnNone());
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "error decoding table: "));
    // A table that failed to decode is not stored, and that is what makes the next operation ask
    // again.
    EXPECT_TRUE(VelaPortal::CLSMapper().OnNone());
    // The next preparation tries again and succeeds.
    bool listed = false;
    Optional<std::vector<CLSInfo>> services;
    // The list operation fetches the missing table itself before it reports. No direct call to
    // GetCLSTable is made here.
    DevCenter(DemoAccess(), DemoToken, false, ServerSettings()).GetVelaCLSList(VersionNumber(3, 0), [&](auto, auto s) {
        services = s;
        listed = true;
    });
    ASSERT_TRUE(Pump([&] { return listed; }));
    EXPECT_TRUE(services.OnSome());
    EXPECT_TRUE(VelaPortal::CLSMapper().OnSome());
    // One request is the failed one and the other the retry. More would mean that a stored table
    // is fetched again.
    EXPECT_EQ(NewRequests("/public/versions/cls-table").size(), 2u);
}

TEST_F(WebClientTest, AuthoringToolTableFailuresSetTheRetryTime) {
    auto& table = StudioVersionTable::Instance();
    const auto now = VersionTable::Clock::now();
    // The clock stands still, so the recorded time can be compared exactly instead of within a
    // tolerance.
    VersionTable::SetClock([now] { return now; });
    // A fault, how far before the present the last request must be recorded, and the text of the
    // error in the log.
    struct Case {
        nlohmann::json fault;
        std::chrono::minutes back;
        const char* line;
    };
    // A failed request is recorded as if it had been made earlier, which shortens the wait for the
    // next one. With a wait of 12 hours, 150 minutes back means that a table that cannot be
    // decoded is retried after 9 hours 30 minutes, 20 minutes later than a failed download.
    const std::vector<Case> cases = {
        {{{"kind", "error"}, {"pathPrefix", "/files/velastudio"}, {"status", 503}},
         std::chrono::minutes(170),
         "fail to get version table"},
        {{{"kind", "error"}, {"pathPrefix", "/files/velastudio"}, {"status", 200}, {"body", R"({"clsMin": {}})"}},
         std::chrono::minutes(150),
         "error decoding version table: invalid data"},
        {{{"kind", "notJson"}, {"pathPrefix", "/files/velastudio"}},
         std::chrono::minutes(150),
         "error decoding version table: "},
    };
    for (const auto& test : cases) {
        // The single table instance keeps its last request time and versions, so each case starts
        // from a reset one.
        table.Reset();
        SetFaults(test.fault);
        bool finished = false;
        bool ok = true;
        table.Get(ServerSettings(), [&](bool result) {
            ok = result;
            finished = true;
        });
        ASSERT_TRUE(Pump([&] { return finished; }));
        EXPECT_FALSE(ok);
        EXPECT_EQ(table.LastRequest(), now - test.back) << test.line;
        EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, test.line)) << test.line;
        // A failed fetch leaves no latest version behind.
        EXPECT_TRUE(table.LatestVersion.OnNone());
    }
    // Update() waits 12 hours from the last request: a download failure is retried 9 h 10 min later.
    Server().ClearFaults();
    table.Reset();
    SetFaults(cases[0].fault);
    bool finished = false;
    table.Get(ServerSettings(), [&](bool) { finished = true; });
    ASSERT_TRUE(Pump([&] { return finished; }));
    Server().ClearFaults();
    // The failed requests made so far are counted, so that just the new one is measured at the
    // end.
    const std::size_t before = NewRequests("/files/velastudio").size();
    // 9 h 9 min are 549 minutes; with the 170 already set back that makes 719, one short of the
    // 720 in 12 hours, so Update does nothing.
    VersionTable::SetClock([now] { return now + std::chrono::minutes(9 * 60 + 9); });
    table.Update(ServerSettings());
    EXPECT_FALSE(table.IsRequesting());
    // 551 and 170 minutes make 721, so the wait is over and the fetch starts.
    VersionTable::SetClock([now] { return now + std::chrono::minutes(9 * 60 + 11); });
    table.Update(ServerSettings());
    EXPECT_TRUE(table.IsRequesting());
    table.Update(ServerSettings());  // nothing while a fetch runs
    ASSERT_TRUE(Pump([&] { return !table.IsRequesting(); }));
    EXPECT_TRUE(table.LatestVersion.OnSome());
    // Three calls to Update lead to one request: the first came too early and the third met a
    // running fetch.
    EXPECT_EQ(NewRequests("/files/velastudio").size(), before + 1);
    // The clock is static and would otherwise stay frozen for the tests that follow.
    VersionTable::SetClock(nullptr);
}

TEST_F(WebClientTest, PanoramaTableAnswersAndFailures) {
    auto& table = BlocksPanoramaHDTable::Instance();
    // Before the first fetch the answer is a definite false, not none. None is reserved for a
    // fetch that failed, as the end of this test shows.
    EXPECT_EQ(table.IsBlocksPanoramaHD(BlocksAppId), Optional<bool>::CreateSome(false));
    bool finished = false;
    bool ok = false;
    table.Get(ServerSettings(), [&](bool result) {
        ok = result;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(table.IsBlocksPanoramaHD(BlocksAppId), Optional<bool>::CreateSome(true));
    // An id that is missing from a fetched table is known to be false.
    EXPECT_EQ(table.IsBlocksPanoramaHD("other"), Optional<bool>::CreateSome(false));

    table.Reset();
    // The connection is closed without an answer, so the failure arises below HTTP and has no
    // status code.
    SetFaults({{"kind", "close"}, {"pathPrefix", "/cloud/anonymous/map360/high"}});
    finished = false;
    table.Get(ServerSettings(), [&](bool result) {
        ok = result;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "fail to get panorama hd table"));
    EXPECT_TRUE(table.IsBlocksPanoramaHD(BlocksAppId).OnNone()) << "unknown after a failed fetch";
}

// Every kind of broken answer ends in the callback of the operation, with its failure value. An HTML
// page with status 200 is a good answer for the two operations that do not decode JSON.
struct FaultCase {
    // The rule names no path, so it applies to every address the operations use.
    nlohmann::json rule;
    // True when the fault still gives a complete answer with status 200. Operations that look no
    // further than that then report success.
    bool plainAnswerIsGood = false;
};

// It joins the fixture's server and helpers with the parameter, so each fault runs against a fresh
// fixture.
class FaultTest : public WebClientTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, EveryOperationReportsFailure) {
    nlohmann::json rule = GetParam().rule;
    SetFaults(rule);
    // Five operations run at the same time and share this count. A callback that never came would
    // leave it below five, and Pump would give up.
    int finished = 0;

    // This flag and the four like it start as true, so a callback that did not report its outcome
    // cannot pass for a failure.
    bool signedIn = true;
    DevCenter::Login(ServerSettings(), AccountInfo{DemoUser, DemoPassword}, [&](auto access, auto token) {
        signedIn = access.OnSome() || token.OnSome();
        ++finished;
    });
    bool listed = true;
    DevCenter(DemoAccess(), DemoToken, false, ServerSettings())
        .GetVelaCLSList(VersionNumber(3, 0), [&](auto groups, auto services) {
            listed = groups.OnSome() || services.OnSome();
            ++finished;
        });
    bool annotations = true;
    CLS(Lobby(), false, ServerSettings())
        .GetAnnotationList(
            [&](auto items, auto page) {
                annotations = items.OnSome() || page.OnSome();
                ++finished;
            },
            Optional<PageInfo>::CreateNone());
    bool rights = true;
    auto rightsRequest = std::make_shared<GetRightRequest>(ServerSettings());
    rightsRequest->Token(DemoToken);
    rightsRequest->Send([&](bool granted) {
        rights = granted;
        ++finished;
    });
    bool downloaded = true;
    Asset::Get(StudioVersionTable::Url(ServerSettings()), [&](const std::string* bytes) {
        downloaded = bytes != nullptr;
        ++finished;
    });
    // The wait is longer than for a single exchange because five operations, some of several
    // requests, have to fail first.
    ASSERT_TRUE(Pump([&] { return finished == 5; }, std::chrono::seconds(40))) << rule.dump();
    EXPECT_FALSE(signedIn) << rule.dump();
    EXPECT_FALSE(listed) << rule.dump();
    EXPECT_FALSE(annotations) << rule.dump();
    // The rights request and the plain download accept the HTML page because they do not parse the
    // body. The three others need JSON and fail in every case.
    EXPECT_EQ(rights, GetParam().plainAnswerIsGood) << rule.dump();
    EXPECT_EQ(downloaded, GetParam().plainAnswerIsGood) << rule.dump();
}

// The index is added to the kind because test names must be unique: the two "error" rules become
// error0 and error1. The word template is needed since the type of info is not known until the
// lambda is instantiated.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultTest,
    ::testing::Values(FaultCase{{{"kind", "error"}, {"status", 500}, {"body", "<html>oops</html>"}}},
                      FaultCase{{{"kind", "error"}, {"status", 502}, {"body", ""}}}, FaultCase{{{"kind", "truncate"}}},
                      FaultCase{{{"kind", "close"}}}, FaultCase{{{"kind", "notJson"}}, true}),
    [](const auto& info) { return info.param.rule["kind"].template get<std::string>() + std::to_string(info.index); });

TEST_F(WebClientTest, StalledAnswerEndsAfterTheStallTimeOut) {
    NetworkSettings settings = Server().Settings();
    // One second without a byte ends the exchange, well before the answer that the server holds
    // back for four.
    settings.stallTimeout = 1;
    settings.ConfigureHttpClient();
    SetFaults({{"kind", "latency"}, {"pathPrefix", "/user/right/own"}, {"latencyMs", 4000}});
    auto request = std::make_shared<GetRightRequest>(ServerSettings());
    request->Token(DemoToken);
    bool finished = false;
    bool granted = true;
    const auto start = std::chrono::steady_clock::now();
    request->Send([&](bool answer) {
        granted = answer;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    EXPECT_FALSE(granted);
    // The limit lies under the 4000 ms delay, so passing it means that the client gave up by
    // itself and did not just receive the late answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
    // Whatever the timeout writes to the log, the user's token must not be part of it.
    EXPECT_TRUE(log->lines().empty() || !log->Contains(DemoToken));
}

TEST_F(WebClientTest, AnAnswerDrippedWithinTheStallTimeOutEndsAtTheDeadline) {
    NetworkSettings settings = Server().Settings();
    // The deadline limits the whole exchange, while the stall time limits the silence between
    // bytes. A byte every 150 ms satisfies the second, so just the first can end this download.
    settings.deadline = 1;
    settings.ConfigureHttpClient();
    // One byte every 150 ms never stalls, yet would take minutes for the whole table.
    SetFaults({{"kind", "drip"}, {"pathPrefix", "/files/velastudio"}, {"dripBytes", 1}, {"dripIntervalMs", 150}});
    bool finished = false;
    bool downloaded = true;
    const auto start = std::chrono::steady_clock::now();
    auto handle = Asset::Get(StudioVersionTable::Url(ServerSettings()), [&](const std::string* bytes) {
        downloaded = bytes != nullptr;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }, std::chrono::seconds(20)));
    EXPECT_FALSE(downloaded);
    // A timeout counts as a connection error even though the status line had already been received
    // and data was flowing.
    EXPECT_EQ(handle->result(), Engine::HttpResult::ConnectionError);
    EXPECT_NE(handle->error().find("timed out"), std::string::npos) << handle->error();
    // The bound is generous against the one-second deadline but far below the time the whole table
    // would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

TEST_F(WebClientTest, AnAnswerLargerThanTheLimitEndsTheExchange) {
    // Announced (the server sends its length) and unannounced (chunks): both end at the limit.
    struct Case {
        const char* name;
        nlohmann::json faults;
    };
    const Case cases[] = {
        {"with its length", nlohmann::json::array()},
        {"dripped without a length",
         nlohmann::json::array(
             {{{"kind", "drip"}, {"pathPrefix", "/files/velastudio"}, {"dripBytes", 64}, {"dripIntervalMs", 1}}})},
    };
    for (const Case& c : cases) {
        SetFaults(c.faults);  // before the limit: the admin's own answer is longer
        NetworkSettings settings = Server().Settings();
        // 16 bytes are fewer than the version table has, so both ways of sending it go over the
        // limit.
        settings.maxAnswerBytes = 16;
        settings.ConfigureHttpClient();
        bool finished = false;
        bool downloaded = true;
        auto handle = Asset::Get(StudioVersionTable::Url(ServerSettings()), [&](const std::string* bytes) {
            downloaded = bytes != nullptr;
            finished = true;
        });
        ASSERT_TRUE(Pump([&] { return finished; })) << c.name;
        EXPECT_FALSE(downloaded) << c.name;
        EXPECT_EQ(handle->result(), Engine::HttpResult::ConnectionError) << c.name;
        // The error names the limit, which tells this end apart from the other connection errors.
        EXPECT_NE(handle->error().find("larger than the limit of 16 bytes"), std::string::npos)
            << c.name << ": " << handle->error();
        // The limit is lifted inside the loop, because the next case starts by talking to the
        // server's admin address, whose answer would also exceed 16 bytes.
        Server().Settings().ConfigureHttpClient();
    }
}

TEST_F(WebClientTest, PlainHttpAddressesAreRefusedWithoutAByteSent) {
    const std::string https = StudioVersionTable::Url(ServerSettings());
    ASSERT_EQ(https.rfind("https://", 0), 0u) << https;
    // Four forms of one address: plain http, the same in capitals, another scheme, and no scheme
    // at all. The host and path are valid each time, so the refusal can rest on the scheme alone.
    for (const std::string& url :
         {"http://" + https.substr(8), "HTTP://" + https.substr(8), "ftp://" + https.substr(8), https.substr(8)}) {
        bool finished = false;
        bool downloaded = true;
        auto handle = Asset::Get(url, [&](const std::string* bytes) {
            downloaded = bytes != nullptr;
            finished = true;
        });
        // A refused address still ends in the callback with null, so callers need no separate path
        // for it.
        ASSERT_TRUE(Pump([&] { return finished; })) << url;
        EXPECT_FALSE(downloaded) << url;
        EXPECT_NE(handle->error().find("https://"), std::string::npos) << url << ": " << handle->error();
    }
    // The client's own error does not show whether a request went out first; the server's log
    // does.
    EXPECT_TRUE(NewRequests().empty()) << "a refused address reached the server";
}

TEST_F(WebClientTest, SlowDripWithinTheStallTimeOutStillSucceeds) {
    // 32 bytes every 20 ms keep the pauses far below the stall time, so slowness alone must not
    // end the download.
    SetFaults({{"kind", "drip"}, {"pathPrefix", "/files/velastudio"}, {"dripBytes", 32}, {"dripIntervalMs", 20}});
    bool finished = false;
    std::string copy;
    std::vector<float> fractions;
    Asset::Get(
        StudioVersionTable::Url(ServerSettings()),
        [&](const std::string* bytes) {
            if (bytes) copy = *bytes;
            finished = true;
        },
        [&](float fraction) { fractions.push_back(fraction); });
    ASSERT_TRUE(Pump([&] { return finished; }));
    EXPECT_NE(copy.find("\"latest\""), std::string::npos);
    // The body arrives in many small pieces, so there must be several progress reports and not
    // just one at the end.
    EXPECT_GT(fractions.size(), 2u);
}

// A server that offers HTTP/1.1 only, as some front-ends do: the same signed exchange still
// succeeds, over HTTP/1.1.
TEST(WebClientHttp1Test, AServerWithoutHttp2IsAnsweredOverHttp1) {
    // This test does not use the fixture, so it clears the state left by earlier tests itself and
    // starts a server of its own.
    ResetProcessState();
    CloudServer http1Only({"--http1-only"});
    StringTable query{{"apiKey", DemoApiKey}, {"appId", LobbyAppId}, {"pageSize", "2"}, {"pageNum", "1"}};
    // The request takes its settings from this server, not from the one that the fixture's helpers
    // use.
    auto request = std::make_shared<CLSRequest>(3, http1Only.Settings());
    request->ApiKey(DemoApiKey);
    request->AppId(LobbyAppId);
    request->ApiSecret = DemoApiSecret;
    std::string protocol;
    std::shared_ptr<CloudServiceResult> result;
    bool finished = false;
    ASSERT_TRUE(request->Get("https://" + LobbyHost + "/cls/arannotations", DemoApiSecret, &query,
                             [&](const Engine::HttpRequest& done) {
                                 protocol = done.protocol();
                                 result = WebResultExtension::ParseWebResult<CloudServiceResult>(done);
                                 finished = true;
                             }));
    ASSERT_TRUE(Pump([&] { return finished; }));
    // The version is negotiated with the server: the client offers HTTP/2 here too and must settle
    // for what it gets.
    EXPECT_EQ(protocol, "HTTP/1.1");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->StatusCode(), 0) << result->Msg();
    // One logged request means that the fallback did not cost a failed attempt followed by a
    // second one.
    EXPECT_EQ(http1Only.RequestCount(), 1u);
}

// Over HTTP/1.1 a connection carries one exchange at a time, so each thread opens its whole share:
// the shares add up to the budget exactly.
TEST(WebClientHttp1Test, TheNetworkThreadsOpenExactlyTheBudgetOfHttp1Connections) {
    ResetProcessState();
    CloudServer http1Only({"--http1-only"});
    for (const long budget : Budgets) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        // The 24 exchanges are three times the largest budget, and their delayed answers overlap,
        // so there is work for every connection. Unlike the HTTP/2 test, the count must match
        // exactly: fewer connections would mean that a thread left part of its share unused, more
        // that the shares add up to too much.
        EXPECT_EQ(ConnectionsUsed(http1Only, budget, 24).size(), static_cast<std::size_t>(budget));
    }
}

}  // namespace
}  // namespace Tessel::Vela::Service::Testing
