#include "CloudTestSupport.h"

#include "net/JsonText.h"
#include "world/AtomicFile.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

class RequestLogTest : public InProcessCloud {
protected:
    Json Requests(const std::string& query = "") {
        auto result = AdminCall("GET", "/__admin/requests" + query);
        EXPECT_EQ(result.Status, 200);
        return result.JsonBody()["requests"];
    }
};

TEST_F(RequestLogTest, RecordsQueryOrderFormPartsAndStatus) {
    // pageSize stands before pageNum on purpose: queryKeys must show the order sent, and sorted
    // keys would fail.
    Entries entries = {{"apiKey", DemoApiKey}, {"appId", LobbyApp}, {"pageSize", "5"}, {"pageNum", "2"}};
    client->Get("https://clsv3-api.vela.example/cls/arannotations?" + Query(Sign(entries)));
    std::vector<Part> form;
    for (auto& [key, value] : Sign({{"apiKey", DemoApiKey}, {"appId", LobbyApp}, {"name", "n"}}))
        form.push_back({key, value});
    // The third member marks a file part, which the log lists under "files" and not "form", though
    // formParts names both kinds in order.
    form.push_back({"tvaFile", R"({"version":"0.5"})", true});
    form.push_back({"---", "", true});
    client->SendMultipart("POST", "https://clsv3-api.vela.example/cls/arannotation", form);

    auto log = Requests();
    ASSERT_EQ(log.size(), 2u);
    const auto& list = log[0];
    EXPECT_EQ(list["seq"], 1);
    EXPECT_EQ(list["method"], "GET");
    EXPECT_EQ(list["host"], "clsv3-api.vela.example");
    EXPECT_EQ(list["path"], "/cls/arannotations");
    EXPECT_EQ(list["queryKeys"], Json::array({"apiKey", "appId", "pageSize", "pageNum", "timestamp", "signature"}));
    EXPECT_EQ(list["query"]["pageNum"], "2");
    EXPECT_EQ(list["status"], 200);
    const auto& create = log[1];
    EXPECT_EQ(create["formParts"],
              Json::array({"apiKey", "appId", "name", "timestamp", "signature", "tvaFile", "---"}));
    EXPECT_EQ(create["form"]["name"], "n");
    // The size is in bytes: {"version":"0.5"} has 17 characters.
    EXPECT_EQ(create["files"]["tvaFile"]["size"], 17);
    EXPECT_EQ(create["files"]["---"]["fileName"], "---.dat");
    EXPECT_EQ(create["status"], 200);

    // The bound is exclusive: after=1 drops entry 1 and leaves entry 2.
    auto later = Requests("?after=1");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0]["seq"], 2);
}

TEST_F(RequestLogTest, NoSecretReachesTheLogOrItsFile) {
    // The secrets travel by form, header and query. The statuses are not checked, because a
    // request must be logged without its secret whatever the answer.
    client->PostUrlEncoded("https://account.vela.example/user/login/mobile", "username=demo&password=vela-demo");
    client->Get("https://account.vela.example/user/right/own/99", {{"Authorization", DemoToken}});
    client->Get(std::string("https://devcenter.vela.example/cloud/vela-blocks/groups?token=") + DemoToken);
    client->Get(std::string("https://devcenter.vela.example/cloud/spatialmaps?page=1&size=1&scale=2&token=") +
                DemoToken);
    // A client that wrongly sends its secret in a query must not have it logged either.
    client->Get(std::string("https://clsv3-api.vela.example/cls/arannotations?apiSecret=") + DemoSecret);

    auto log = Requests();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0]["form"]["password"], "[redacted]");
    EXPECT_EQ(log[0]["form"]["username"], "demo");
    EXPECT_EQ(log[2]["query"]["token"], "[redacted]");
    EXPECT_EQ(log[3]["query"]["page"], "1");
    auto text = log.dump();
    auto file = ReadWholeFile(server->StateDir() / "requests.jsonl");
    // The file holds one line per request, so five requests make five line breaks.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 5);
    // The whole text is searched, not just known fields, so a secret under an unexpected key is
    // found too.
    for (const std::string& secret : {std::string(DemoPassword), std::string(DemoSecret), std::string(DemoToken)}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        EXPECT_EQ(file.find(secret), std::string::npos) << secret;
    }
}

TEST_F(RequestLogTest, FiredFaultsAreNamedAndAdminCallsAreLeftOut) {
    AdminCall("POST", "/__admin/faults", R"([{"kind":"latency","latencyMs":1},{"kind":"error"}])");
    client->Get("https://versions.vela.example/public/versions/cls-table");
    auto log = Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["faults"], Json::array({"latency", "error"}));
    EXPECT_EQ(log[0]["status"], 500);

    ASSERT_EQ(AdminCall("DELETE", "/__admin/requests").Status, 200);
    EXPECT_TRUE(Requests().empty());
    client->Get("https://versions.vela.example/public/versions/cls-table");
    EXPECT_EQ(Requests()[0]["seq"], 2);  // numbering goes on after a clear
}

// The log stays bounded however many or however large the requests: memory keeps the newest
// entries, outside text is cut, and the file is renamed aside when it grows past its limit.
TEST(RequestLogBoundsTest, KeepsTheNewestEntriesCutsLongTextAndRotatesTheFile) {
    Tessel::Testing::TemporaryFolder folder{"vela-request-log-"};
    const auto path = folder / "requests.jsonl";
    RequestLogLimits limits;
    limits.MaxEntries = 3;
    limits.MaxTextBytes = 8;
    limits.MaxListItems = 2;
    limits.MaxFileBytes = 600;
    RequestLog log(path, limits);
    Exchange exchange;
    exchange.Method = "GET";
    exchange.Host = "versions.vela.example";
    exchange.Path = "/public";
    for (int i = 0; i < 5; ++i) log.Record(exchange, 200, {});
    auto held = log.Entries();
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[0]["seq"], 3);
    EXPECT_EQ(held[2]["seq"], 5);
    EXPECT_EQ(held[0]["host"], "versions");
    EXPECT_EQ(held[0]["truncated"], true);

    Exchange wide;
    const NameValueList headers = {{std::string(5000, 'n'), "v"}, {"b", "v"}, {"c", "v"}};
    wide.Headers = headers;
    wide.Query = {{"k", std::string(5000, 'q')}};
    log.Record(wide, 200, {});
    const auto last = log.Entries(5).at(0);
    EXPECT_EQ(last["headers"], Json::array({"nnnnnnnn", "b"}));
    EXPECT_EQ(last["query"]["k"], "qqqqqqqq");

    // Six entries of about 150 bytes each: the file was renamed aside once it passed 600 bytes.
    const auto current = ReadWholeFile(path);
    const auto previous = ReadWholeFile(path.string() + ".1");
    EXPECT_LE(current.size(), limits.MaxFileBytes);
    EXPECT_LE(previous.size(), limits.MaxFileBytes);
    EXPECT_EQ(std::count(current.begin(), current.end(), '\n') + std::count(previous.begin(), previous.end(), '\n'), 6);
    EXPECT_NE(current.find("\"seq\":6"), std::string::npos);
}

// Threads logging at once share the file's writes: every entry still lands in the file once, whole,
// on its own line, and memory holds the newest entries in the order they were numbered, also after a
// clear.
TEST(RequestLogBoundsTest, EntriesLoggedAtOnceEachLandOnceWholeInTheFile) {
    Tessel::Testing::TemporaryFolder folder{"vela-request-log-"};
    const auto path = folder / "requests.jsonl";
    RequestLogLimits limits;
    limits.MaxEntries = 50;
    RequestLog log(path, limits);
    constexpr int Threads = 8, PerThread = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&log, t] {
            Exchange exchange;
            exchange.Method = "GET";
            exchange.Host = "versions.vela.example";
            exchange.Path = "/thread/" + std::to_string(t);
            for (int i = 0; i < PerThread; ++i) log.Record(exchange, 200, {});
        });
    for (auto& thread : threads) thread.join();

    std::istringstream lines(ReadWholeFile(path));
    std::set<int64_t> numbers;
    std::map<std::string, int> perPath;
    for (std::string line; std::getline(lines, line);) {
        const Json entry = Json::parse(line);
        EXPECT_TRUE(numbers.insert(entry["seq"].get<int64_t>()).second) << line;
        ++perPath[entry["path"].get<std::string>()];
    }
    ASSERT_EQ(numbers.size(), static_cast<size_t>(Threads * PerThread));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), Threads * PerThread);
    EXPECT_EQ(perPath.size(), static_cast<size_t>(Threads));
    for (const auto& [logged, count] : perPath) EXPECT_EQ(count, PerThread) << logged;

    auto held = log.Entries();
    ASSERT_EQ(held.size(), limits.MaxEntries);
    for (size_t i = 1; i < held.size(); ++i) EXPECT_LT(held[i - 1]["seq"], held[i]["seq"]);
    EXPECT_EQ(log.Entries(held.back()["seq"].get<int64_t>()).size(), 0u);

    log.Clear();
    EXPECT_EQ(log.Entries().size(), 0u);
    Exchange after;
    after.Path = "/after";
    EXPECT_EQ(log.Record(after, 204, {}), Threads * PerThread + 1);
    held = log.Entries();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0]["path"], "/after");
    EXPECT_EQ(held[0]["status"], 204);
}

// A thread answering in rounds holds its entries until the round ends, then they are kept and in
// the file together; another thread's entries and another log's are not held by that batch.
TEST(RequestLogBoundsTest, ABatchHoldsItsThreadsEntriesUntilItEnds) {
    Tessel::Testing::TemporaryFolder folder{"vela-request-log-"};
    const auto path = folder / "requests.jsonl";
    const auto otherPath = folder / "other.jsonl";
    RequestLog log(path);
    RequestLog other(otherPath);
    auto exchangeFor = [](const std::string& path) {
        Exchange exchange;
        exchange.Method = "GET";
        exchange.Path = path;
        return exchange;
    };
    auto linesIn = [](const std::filesystem::path& file) {
        const std::string text = ReadWholeFile(file);
        return std::count(text.begin(), text.end(), '\n');
    };

    log.Record(exchangeFor("/before"), 200, {});
    log.BeginBatch();
    log.Record(exchangeFor("/a"), 200, {});
    log.Record(exchangeFor("/b"), 404, {});
    other.Record(exchangeFor("/other"), 200, {});
    std::thread([&log, &exchangeFor] { log.Record(exchangeFor("/elsewhere"), 200, {}); }).join();
    EXPECT_EQ(linesIn(path), 2);  // "/before" and the other thread's
    EXPECT_EQ(linesIn(otherPath), 1);
    EXPECT_EQ(log.Entries().size(), 2u);
    log.EndBatch();

    EXPECT_EQ(linesIn(path), 4);
    const auto held = log.Entries();
    ASSERT_EQ(held.size(), 4u);
    std::vector<std::string> paths;
    for (const auto& entry : held) paths.push_back(entry["path"]);
    EXPECT_EQ(paths, (std::vector<std::string>{"/before", "/a", "/b", "/elsewhere"}));
    EXPECT_EQ(held[2]["status"], 404);

    // Once the batch has ended the thread's entries go straight in again.
    log.Record(exchangeFor("/after"), 200, {});
    EXPECT_EQ(linesIn(path), 5);
    log.EndBatch();  // no batch open: nothing to do
    EXPECT_EQ(log.Entries().size(), 5u);

    // A batch left open by a log that is gone holds nothing of a log made later.
    const auto laterPath = folder / "later.jsonl";
    {
        RequestLog gone(folder / "gone.jsonl");
        gone.BeginBatch();
        gone.Record(exchangeFor("/gone"), 200, {});
    }
    RequestLog later(laterPath);
    later.Record(exchangeFor("/straight"), 200, {});
    EXPECT_EQ(linesIn(laterPath), 1);
    later.BeginBatch();
    later.Record(exchangeFor("/batched"), 200, {});
    later.EndBatch();
    const auto laterHeld = later.Entries();
    ASSERT_EQ(laterHeld.size(), 2u);
    EXPECT_EQ(laterHeld[0]["path"], "/straight");
    EXPECT_EQ(laterHeld[1]["path"], "/batched");
    EXPECT_EQ(linesIn(laterPath), 2);
}

// A batch that passes the file's limit puts the lines before the limit in the file renamed aside
// and the rest in the new one, as entries logged one by one would be.
TEST(RequestLogBoundsTest, ABatchPassingTheFileLimitSplitsAtTheRename) {
    Tessel::Testing::TemporaryFolder folder{"vela-request-log-"};
    const auto path = folder / "requests.jsonl";
    RequestLogLimits limits;
    limits.MaxFileBytes = 1000;
    RequestLog log(path, limits);
    Exchange exchange;
    exchange.Method = "GET";
    exchange.Path = "/public";
    log.BeginBatch();
    for (int i = 0; i < 8; ++i) log.Record(exchange, 200, {});  // about 180 bytes each
    log.EndBatch();
    const auto current = ReadWholeFile(path);
    const auto previous = ReadWholeFile(path.string() + ".1");
    EXPECT_LE(previous.size(), limits.MaxFileBytes);
    EXPECT_LE(current.size(), limits.MaxFileBytes);
    EXPECT_FALSE(current.empty());
    EXPECT_EQ(std::count(previous.begin(), previous.end(), '\n') + std::count(current.begin(), current.end(), '\n'), 8);
    EXPECT_EQ(Json::parse(previous.substr(0, previous.find('\n')))["seq"], 1);
    EXPECT_EQ(Json::parse(current.substr(0, current.find('\n')))["seq"],
              std::count(previous.begin(), previous.end(), '\n') + 1);
}

// Log entries are written as JSON text directly: every string must come out as a JSON string that
// reads back as it went in, and bytes that are not UTF-8 as U+FFFD.
TEST(JsonTextTest, StringsReadBackAsTheyWentInAndBrokenUtf8BecomesReplacementCharacters) {
    using namespace std::string_literals;
    const std::string valid[] = {
        "",
        "plain",
        "quote \" and backslash \\",
        "controls \x01\x1f\n\r\t\b\f and nul \0 end"s,  // the literal's own length: the nul is inside it
        "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80",         // two-, three- and four-byte characters
        "\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf",     // just below the surrogates, above them, U+10FFFF
    };
    for (const auto& text : valid) {
        std::string out;
        AppendJsonString(out, text);
        EXPECT_EQ(Json::parse(out).get<std::string>(), text) << out;
    }
    const std::pair<std::string, std::string> broken[] = {
        {"a\xff"
         "b",
         "a\xef\xbf\xbd"
         "b"},  // never a UTF-8 byte
        {"a\xc0\xaf"
         "b",
         "a\xef\xbf\xbd\xef\xbf\xbd"
         "b"},  // overlong
        {"a\xed\xa0\x80"
         "b",
         "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
         "b"},                                                                     // a surrogate
        {"a\xe4\xb8", "a\xef\xbf\xbd\xef\xbf\xbd"},                                // cut short
        {"\xf5\x80\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // past U+10FFFF
    };
    for (const auto& [text, read] : broken) {
        std::string out;
        AppendJsonString(out, text);
        EXPECT_EQ(Json::parse(out).get<std::string>(), read) << out;
    }
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
