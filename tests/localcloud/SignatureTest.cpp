/*
 * Checks which signed queries the service API accepts and how it refuses the rest. PageEntries
 * gives the plain parameters, Sign adds timestamp and signature, and ListUrl makes the address.
 * The signature is a SHA-256 in lower-case hex over the sorted keys and values run together, with
 * the secret at the end. Entries changed after Sign no longer fit their signature, which some of
 * the refusal cases use.
 */
#include "CloudTestSupport.h"

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

class SignatureTest : public InProcessCloud {
protected:
    std::string ListUrl(const Entries& signedEntries) const {
        return LobbyHost() + "/cls/arannotations?" + Query(signedEntries);
    }
    // The order matters to the tests, which change entries by index: 0 is apiKey and 2 is pageNum.
    static Entries PageEntries() {
        return {{"apiKey", DemoApiKey}, {"appId", LobbyApp}, {"pageNum", "1"}, {"pageSize", "10"}};
    }
};

TEST_F(SignatureTest, CorrectlySignedQueryIsAccepted) {
    auto result = client->Get(ListUrl(Sign(PageEntries())));
    ASSERT_EQ(result.Status, 200) << result.Body;
    EXPECT_EQ(result.JsonBody()["statusCode"], 0);
}

TEST_F(SignatureTest, KeysAreSignedSortedButMaySendInAnyOrder) {
    // pageSize before pageNum on the wire; the signature still covers the sorted keys.
    Entries entries = {{"apiKey", DemoApiKey}, {"appId", LobbyApp}, {"pageSize", "10"}, {"pageNum", "1"}};
    // A server that hashed the keys as they arrive would read pageSize10pageNum1, get another hash
    // and answer 401.
    auto result = client->Get(ListUrl(Sign(entries)));
    EXPECT_EQ(result.Status, 200) << result.Body;
}

TEST_F(SignatureTest, SignatureMatchesAnIndependentlyWrittenExample) {
    // apiKey, k, appId, a, timestamp, t, then the secret, with nothing between them.
    Entries entries = {{"apiKey", DemoApiKey}, {"appId", LobbyApp}, {"pageNum", "1"}, {"pageSize", "10"}};
    // Read once and used twice: the hashed time and the sent time must be the same millisecond.
    auto t = NowText();
    // Written out without Sign, so a mistake that Sign and the server had in common would show
    // here.
    std::string text =
        std::string("apiKey") + DemoApiKey + "appId" + LobbyApp + "pageNum1pageSize10timestamp" + t + DemoSecret;
    entries.emplace_back("timestamp", t);
    entries.emplace_back("signature", Sha256(text));
    auto result = client->Get(ListUrl(entries));
    EXPECT_EQ(result.Status, 200) << result.Body;
}

TEST_F(SignatureTest, BadSignaturesAndTimestampsAreRefusedWithTheirReason) {
    using namespace std::chrono;
    auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    struct Case {
        std::string Name;
        Entries Query;
        long Status;
        std::string Message;
    };
    auto tampered = Sign(PageEntries());
    tampered[2].second = "2";  // pageNum changed after signing
    auto upperCase = Sign(PageEntries());
    // Sign puts the signature last, so back() is the hex text; the server compares it with regard
    // to case.
    for (auto& c : upperCase.back().second) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Entries unsignedEntries = PageEntries();
    unsignedEntries.emplace_back("timestamp", NowText());
    Entries noTimestamp = PageEntries();
    // 64 characters is the length of a SHA-256 in hex, so the value has the right form and only
    // the timestamp is missing.
    noTimestamp.emplace_back("signature", std::string(64, 'a'));
    auto duplicate = Sign(PageEntries());
    // The repeated value is identical, yet the query is refused, and with 400 instead of 401.
    duplicate.emplace_back("pageNum", "1");
    Entries otherKey = PageEntries();
    otherKey[0].second = "unknown-key";
    // Ten minutes is 600,000 ms, outside the accepted window on either side, and a future time
    // also reads "expired". Seconds taken as milliseconds, say 1,700,000,000, land about 20 days
    // after the start of 1970.
    const Case cases[] = {
        {"wrong secret", Sign(PageEntries(), "another-secret"), 401, "invalid signature"},
        {"tampered value", tampered, 401, "invalid signature"},
        {"upper-case hex", upperCase, 401, "invalid signature"},
        {"stale timestamp", Sign(PageEntries(), DemoSecret, std::to_string(now - 10 * 60 * 1000)), 401,
         "timestamp expired"},
        {"future timestamp", Sign(PageEntries(), DemoSecret, std::to_string(now + 10 * 60 * 1000)), 401,
         "timestamp expired"},
        {"seconds, not milliseconds", Sign(PageEntries(), DemoSecret, std::to_string(now / 1000)), 401,
         "timestamp expired"},
        {"timestamp not a number", Sign(PageEntries(), DemoSecret, "12ab"), 401, "invalid timestamp"},
        {"no signature", unsignedEntries, 401, "missing signature"},
        {"no timestamp", noTimestamp, 401, "missing timestamp"},
        {"unknown apiKey", Sign(otherKey), 401, "invalid apiKey"},
        {"duplicate entry", duplicate, 400, "duplicate parameter pageNum"},
    };
    for (const auto& c : cases) {
        auto result = client->Get(ListUrl(c.Query));
        EXPECT_EQ(result.Status, c.Status) << c.Name;
        // With exceptions off, a body that is not JSON gives a discarded value, so the ASSERT
        // below can print it.
        auto body = Json::parse(result.Body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << c.Name << ": " << result.Body;
        EXPECT_EQ(body["statusCode"], c.Status) << c.Name;
        EXPECT_EQ(body["msg"], c.Message) << c.Name;
    }
}

TEST_F(SignatureTest, ServiceIsOnlyKnownOnItsOwnApiHost) {
    // The Lobby service has API version 3: its host is clsv3-api, not cls-api or clsv4-api.
    for (const char* host : {"https://cls-api.vela.example", "https://clsv4-api.vela.example"}) {
        // The query is signed correctly, so the 404 comes from the host alone.
        auto result = client->Get(std::string(host) + "/cls/arannotations?" + Query(Sign(PageEntries())));
        EXPECT_EQ(result.Status, 404) << host;
    }
}

TEST_F(SignatureTest, AnotherAccountsServiceIsForbidden) {
    WorldCopy world;
    auto accounts = world.Read("accounts.json");
    // A copy of the first account with its name, key, secret and token replaced, so that the two
    // do not collide. The file must be written before StartServer is given the folder.
    auto other = accounts[0];
    other["username"] = "other";
    other["apiKey"] = "other-key";
    other["apiSecret"] = "other-secret";
    other["token"] = "other-token";
    accounts.push_back(other);
    world.Write("accounts.json", accounts);
    ServerOptions options;
    options.WorldFolder = world.Folder();
    StartServer(options);

    // The signature is valid for other-key, so the answer is 403 and not 401: the caller is known,
    // but the app belongs to another account.
    Entries entries = {{"apiKey", "other-key"}, {"appId", LobbyApp}, {"pageNum", "1"}, {"pageSize", "10"}};
    auto result = client->Get(ListUrl(Sign(entries, "other-secret")));
    EXPECT_EQ(result.Status, 403) << result.Body;
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
