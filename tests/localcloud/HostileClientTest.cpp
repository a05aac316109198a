// Clients that try to hold the server or make it work for nothing: each class of attack with the
// limit that stops it, at small limits so that the tests stay short.
#include "CloudTestSupport.h"
#include "RawClients.h"

#include <thread>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

constexpr const char* Versions = "versions.vela.example";
constexpr const char* VersionsPath = "/public/versions/cls-table";

class HostileClientTest : public InProcessCloud {
protected:
    void SetUp() override {}

    // An ordinary client still gets its answer, well before the attackers' connections time out.
    void ExpectAnOrdinaryClientIsAnswered() {
        HttpsClient fresh(server->Port(), server->CaFile());
        auto result = fresh.Get(std::string("https://") + Versions + VersionsPath);
        EXPECT_EQ(result.Status, 200) << result.Error;
    }

    Json LoggedPaths(const std::string& path) {
        Json matching = Json::array();
        const Json log = AdminCall("GET", "/__admin/requests").JsonBody();
        for (const auto& entry : log["requests"])
            if (entry["path"] == path) matching.push_back(entry);
        return matching;
    }
};

// A request that never finishes arriving is answered 408 and ends, however it dribbles in.
TEST_F(HostileClientTest, EveryRequestHasADeadline) {
    ServerOptions options;
    options.Limits.RequestTimeoutSeconds = 1;
    options.Limits.HandshakeTimeoutSeconds = 1;
    options.Limits.KeepAliveTimeoutSeconds = 30;
    StartServer(options);

    {  // HTTP/1: a head sent a byte at a time, each byte well inside the old per-read time-out.
        RawTls http1(server->Port(), server->CaFile(), "http/1.1");
        ASSERT_TRUE(http1.Ready());
        ASSERT_TRUE(http1.Write("GET /public/versions/cls-table HTTP/1.1\r\nHost: versions.vela.example\r\n"));
        bool closed = false;
        std::string got;
        for (int i = 0; i < 40 && !closed; ++i) {
            http1.Write("X");
            got += http1.Read(200ms, closed);
        }
        got += http1.ReadUntilClosed(5s, closed);
        EXPECT_TRUE(closed);
        EXPECT_EQ(got.rfind("HTTP/1.1 408", 0), 0u) << got;
    }
    {  // HTTP/1: a body that stops short of its length.
        RawTls http1(server->Port(), server->CaFile(), "http/1.1");
        ASSERT_TRUE(http1.Ready());
        ASSERT_TRUE(
            http1.Write("POST /user/login/mobile HTTP/1.1\r\nHost: account.vela.example\r\n"
                        "Content-Length: 100\r\n\r\nusername=demo"));
        bool closed = false;
        const std::string got = http1.ReadUntilClosed(10s, closed);
        EXPECT_TRUE(closed);
        EXPECT_EQ(got.rfind("HTTP/1.1 408", 0), 0u) << got;
    }
    {  // HTTP/2: a stream opened and never ended, beside one that is answered at once.
        H2Client h2(server->Port(), server->CaFile());
        ASSERT_TRUE(h2.Ready());
        const int32_t held = h2.Submit("POST", "account.vela.example", "/user/login/mobile", {}, "username=", false);
        const int32_t quick = h2.Submit("GET", Versions, VersionsPath);
        ASSERT_TRUE(h2.Flush());
        ASSERT_TRUE(h2.PumpUntil([&] { return h2.Of(quick).Closed && h2.Of(held).Closed; }, 10s));
        EXPECT_EQ(h2.Of(quick).Status, 200);
        EXPECT_EQ(h2.Of(held).Status, 408);
    }
    {  // TLS: a handshake sent a byte at a time (a record header that promises more).
        RawTcp tcp(server->Port());
        ASSERT_TRUE(tcp.Connected());
        bool closed = false;
        const std::string hello =
            std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + std::string(40, 'x');
        for (std::size_t i = 0; i < hello.size() && !closed; ++i) {
            if (!tcp.Send(hello.substr(i, 1))) closed = true;
            if (!closed) closed = tcp.ClosedWithin(200ms);
        }
        EXPECT_TRUE(closed || tcp.ClosedWithin(5s));
    }
    ExpectAnOrdinaryClientIsAnswered();
}

// Connections that never send a byte, or hold a stream open, cannot take every place: the oldest
// idle ones (then the oldest slow senders) make way, and a new client is answered at once.
TEST_F(HostileClientTest, IdleConnectionsAndHeldStreamsCannotLockOthersOut) {
    ServerOptions options;
    options.Connections = {.MaxConnections = 16, .MaxPerAddress = 12, .Reserve = 4};
    options.Limits.HandshakeTimeoutSeconds = 120;  // longer than the test: only replacing frees places
    options.Limits.RequestTimeoutSeconds = 120;
    StartServer(options);
    {
        std::vector<std::unique_ptr<RawTcp>> idle;
        for (int i = 0; i < 200; ++i) idle.push_back(std::make_unique<RawTcp>(server->Port()));
        ExpectAnOrdinaryClientIsAnswered();
        // Only the newest ones are still open; the server replaced the others.
        std::size_t closed = 0;
        for (auto& connection : idle) closed += connection->ClosedWithin(50ms) ? 1 : 0;
        EXPECT_GE(closed, 200u - 16u);
    }
    {
        std::vector<std::unique_ptr<H2Client>> holders;
        for (int i = 0; i < 24; ++i) {
            auto h2 = std::make_unique<H2Client>(server->Port(), server->CaFile());
            if (!h2->Ready()) continue;  // replaced before its handshake ended
            for (int s = 0; s < 8; ++s)
                h2->Submit("POST", "account.vela.example", "/user/login/mobile", {}, "u", false);
            h2->Flush();
            holders.push_back(std::move(h2));
        }
        ExpectAnOrdinaryClientIsAnswered();
    }
}

// Streams the client resets before their answer start no work, and a connection that resets too
// many is closed.
TEST_F(HostileClientTest, AResetStreamCostsNothing) {
    ServerOptions options;
    options.Limits.MaxResetsPerConnection = 300;
    StartServer(options);
    {
        H2Client h2(server->Port(), server->CaFile());
        ASSERT_TRUE(h2.Ready());
        for (int i = 0; i < 250; ++i) {
            // Request and reset in one write, as a rapid-reset client sends them.
            const int32_t id =
                h2.Submit("POST", "account.vela.example", "/user/login/mobile",
                          {{"content-type", "application/x-www-form-urlencoded"}}, "username=demo&password=vela-demo");
            ASSERT_TRUE(h2.Queue());
            h2.Reset(id);
            ASSERT_TRUE(h2.Flush());
        }
        const int32_t after = h2.Submit("GET", Versions, VersionsPath);
        ASSERT_TRUE(h2.Flush());
        ASSERT_TRUE(h2.PumpUntil([&] { return h2.Of(after).Closed; }, 20s));
        EXPECT_EQ(h2.Of(after).Status, 200);
        EXPECT_FALSE(h2.GoneAway());
    }
    // Not one sign-in was worked out (and none logged), though each arrived whole.
    EXPECT_EQ(LoggedPaths("/user/login/mobile").size(), 0u);
    {
        H2Client h2(server->Port(), server->CaFile());
        ASSERT_TRUE(h2.Ready());
        for (int i = 0; i < 400 && !h2.ConnectionClosed(); ++i) {
            const int32_t id = h2.Submit("GET", Versions, VersionsPath);
            if (!h2.Queue()) break;
            h2.Reset(id);
            if (!h2.Flush()) break;
        }
        h2.PumpUntil([&] { return h2.GoneAway(); }, 20s);
        EXPECT_TRUE(h2.GoneAway());
        EXPECT_EQ(h2.GoAwayCode(), static_cast<uint32_t>(NGHTTP2_ENHANCE_YOUR_CALM));
    }
    ExpectAnOrdinaryClientIsAnswered();
}

// HTTP/2 header lists are bounded as HTTP/1 heads are, and unfinished uploads per connection and
// in all.
TEST_F(HostileClientTest, HeaderAndUploadLimitsHoldOnHttp2) {
    ServerOptions options;
    options.Limits.MaxUploadBytesPerConnection = 1u << 20;
    options.MaxUploadBytes = (3u << 20) / 2;
    StartServer(options);
    {
        H2Client h2(server->Port(), server->CaFile());
        ASSERT_TRUE(h2.Ready());
        // One large field many times: small on the wire (indexed once, then referred to), megabytes
        // decoded.
        std::vector<std::pair<std::string, std::string>> repeated(2000, {"x-large", std::string(2900, 'v')});
        const int32_t large = h2.Submit("GET", Versions, VersionsPath, repeated);
        std::vector<std::pair<std::string, std::string>> many;
        for (int i = 0; i < 200; ++i) many.emplace_back("x-field-" + std::to_string(i), "v");
        const int32_t numerous = h2.Submit("GET", Versions, VersionsPath, many);
        const int32_t fine = h2.Submit("GET", Versions, VersionsPath, {{"x-one", "v"}});
        ASSERT_TRUE(h2.Flush());
        ASSERT_TRUE(
            h2.PumpUntil([&] { return h2.Of(large).Closed && h2.Of(numerous).Closed && h2.Of(fine).Closed; }, 20s));
        EXPECT_EQ(h2.Of(large).Status, 431);
        EXPECT_EQ(h2.Of(numerous).Status, 431);
        EXPECT_EQ(h2.Of(fine).Status, 200);
    }
    const std::string part(600u << 10, 'b');
    // Sends one unfinished 600 KiB body on each client and pumps them all until `refusals` of the
    // streams are closed; the others stay open (their requests never end).
    auto upload = [&](std::vector<H2Client*> clients, std::size_t streamsPerClient, std::size_t refusals) {
        std::vector<std::pair<H2Client*, int32_t>> streams;
        for (H2Client* c : clients) {
            for (std::size_t i = 0; i < streamsPerClient; ++i)
                streams.emplace_back(c,
                                     c->Submit("POST", "account.vela.example", "/user/login/mobile", {}, part, false));
            c->Flush();
        }
        auto closed = [&] {
            std::vector<int> statuses;
            for (auto& [c, id] : streams)
                if (c->Of(id).Closed) statuses.push_back(c->Of(id).Status);
            return statuses;
        };
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (closed().size() < refusals && std::chrono::steady_clock::now() < end)
            for (H2Client* c : clients) c->PumpUntil([] { return false; }, 20ms);
        return closed();
    };
    {
        // Two on one connection: whichever passes the connection's 1 MiB share is refused.
        H2Client h2(server->Port(), server->CaFile());
        ASSERT_TRUE(h2.Ready());
        EXPECT_EQ(upload({&h2}, 2, 1), std::vector<int>({413}));
    }
    {
        // One on each of three connections: whichever passes what all may hold (1.5 MiB) is refused,
        // as the server's state, not the client's fault.
        H2Client a(server->Port(), server->CaFile()), b(server->Port(), server->CaFile()),
            c(server->Port(), server->CaFile());
        ASSERT_TRUE(a.Ready() && b.Ready() && c.Ready());
        EXPECT_EQ(upload({&a, &b, &c}, 1, 1), std::vector<int>({503}));
    }
    ExpectAnOrdinaryClientIsAnswered();
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
