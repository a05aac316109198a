// The server's event loops: connections are served by a few loop threads, not a thread each; a
// request that takes time runs on a worker while the loop goes on answering quick ones (of other
// connections and of the same HTTP/2 connection); and Stop() with requests still on the workers
// waits for them and calls the handler for none of the queued ones.
#include "CloudTestSupport.h"
#include "RawClients.h"
#include "net/CertificateAuthority.h"
#include "net/HttpsServer.h"

#include <dirent.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

constexpr const char* Host = "front.vela.example";

// Threads of this process now.
std::size_t ThreadCount() {
    std::size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(tasks);
    }
    return count;
}

// A handler whose "/slow" requests wait until the test lets them go; the others answer at once.
class Gate {
public:
    WireAnswer operator()(const WireRequest& request) {
        WireAnswer answer;
        answer.Body = "answer to " + request.Target;
        if (request.Target != "/slow") return answer;
        std::unique_lock guard(lock);
        ++inside;
        ++calls;
        changed.notify_all();
        changed.wait(guard, [&] { return open; });
        --inside;
        return answer;
    }
    // Waits until `count` slow requests are inside at once (at most `wait`).
    bool WaitInside(int count, std::chrono::seconds wait) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, wait, [&] { return inside >= count; });
    }
    void Open() {
        std::lock_guard guard(lock);
        open = true;
        changed.notify_all();
    }
    int Calls() {
        std::lock_guard guard(lock);
        return calls;
    }
    int Inside() {
        std::lock_guard guard(lock);
        return inside;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int inside = 0;
    int calls = 0;
    bool open = false;
};

class ServerLoopTest : public ::testing::Test {
protected:
    void Start(HttpsServerOptions options, WireHandler handler = {}) {
        ServerIdentity identity =
            CertificateAuthority(state.path())
                .IssueServerCertificate({Host, "account.vela.example"});  // the raw clients verify the latter
        caFile = identity.CaFile;
        options.AnswersAtOnce = [](const WireRequest& request) { return request.Target != "/slow"; };
        if (!handler) handler = [this](const WireRequest& request) { return gate(request); };
        server =
            std::make_unique<HttpsServer>(identity.Certificate.get(), identity.Key.get(), std::move(handler), options);
        port = server->Start();
    }
    void TearDown() override {
        gate.Open();
        if (server) server->Stop();
    }

    // One HTTP/1.1 request on `tls`; the whole answer once its body has arrived.
    static std::string Get(RawTls& tls, const std::string& path) {
        if (!tls.Write("GET " + path + " HTTP/1.1\r\nHost: " + Host + "\r\n\r\n")) return {};
        return ReadUntil(tls, "answer to " + path);
    }
    // What arrives on `tls` until `text` is among it (or the connection ends, or 20 s pass);
    // `arrived` sees each piece as it comes.
    static std::string ReadUntil(RawTls& tls, const std::string& text,
                                 const std::function<void(const std::string&)>& arrived = {}) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + 20s;
        bool ended = false;
        while (got.find(text) == std::string::npos && !ended && std::chrono::steady_clock::now() < end) {
            const std::string more = tls.Read(200ms, ended);
            if (!more.empty() && arrived) arrived(more);
            got += more;
        }
        return got;
    }

    Gate gate;
    Tessel::Testing::TemporaryFolder state;
    std::filesystem::path caFile;
    std::unique_ptr<HttpsServer> server;
    int port = 0;
};

TEST_F(ServerLoopTest, ManyConnectionsAreServedByTheLoopsWithoutAThreadEach) {
    HttpsServerOptions options;
    options.Loops = 2;
    Start(options);
    EXPECT_EQ(server->Loops(), 2u);
    const std::size_t threads = ThreadCount();
    constexpr int Count = 64;
    std::vector<std::unique_ptr<RawTls>> clients;
    for (int i = 0; i < Count; ++i) {
        clients.push_back(std::make_unique<RawTls>(port, caFile, i % 2 == 0 ? "http/1.1" : "h2"));
        ASSERT_TRUE(clients.back()->Ready()) << i;
    }
    // Every HTTP/1.1 connection answered while all of them are open.
    for (int i = 0; i < Count; i += 2) {
        const std::string got = Get(*clients[static_cast<std::size_t>(i)], "/quick" + std::to_string(i));
        EXPECT_EQ(got.rfind("HTTP/1.1 200", 0), 0u) << got;
        EXPECT_NE(got.find("answer to /quick" + std::to_string(i)), std::string::npos) << got;
    }
    EXPECT_EQ(server->Connections().Open(), static_cast<std::size_t>(Count));
    // Quick answers start no thread: the loops read, answer and write them.
    EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(ServerLoopTest, ASlowRequestDoesNotHoldQuickAnswersOnTheSameLoop) {
    HttpsServerOptions options;
    options.Loops = 1;  // every connection on the one loop
    Start(options);
    RawTls slow(port, caFile, "http/1.1");
    ASSERT_TRUE(slow.Ready());
    ASSERT_TRUE(slow.Write(std::string("GET /slow HTTP/1.1\r\nHost: ") + Host + "\r\n\r\n"));
    ASSERT_TRUE(gate.WaitInside(1, 20s));

    // Another connection on the same loop.
    RawTls other(port, caFile, "http/1.1");
    ASSERT_TRUE(other.Ready());
    const std::string got = Get(other, "/quick");
    EXPECT_NE(got.find("answer to /quick"), std::string::npos) << got;

    // The same HTTP/2 connection: a quick stream beside a slow one is answered first.
    H2Client h2(port, caFile);
    ASSERT_TRUE(h2.Ready());
    const int32_t held = h2.Submit("GET", Host, "/slow");
    const int32_t quick = h2.Submit("GET", Host, "/quick");
    ASSERT_TRUE(h2.Flush());
    ASSERT_TRUE(h2.PumpUntil([&] { return h2.Of(quick).Closed; }, 20s));
    EXPECT_EQ(h2.Of(quick).Status, 200);
    EXPECT_EQ(h2.Of(quick).Body, "answer to /quick");
    EXPECT_FALSE(h2.Of(held).Closed);

    // Let the slow ones go: both are answered, over their own connections.
    ASSERT_TRUE(gate.WaitInside(2, 20s));
    gate.Open();
    ASSERT_TRUE(h2.PumpUntil([&] { return h2.Of(held).Closed; }, 20s));
    EXPECT_EQ(h2.Of(held).Body, "answer to /slow");
    const std::string first = ReadUntil(slow, "answer to /slow");
    EXPECT_EQ(first.rfind("HTTP/1.1 200", 0), 0u) << first;
    EXPECT_NE(first.find("answer to /slow"), std::string::npos) << first;
}

TEST_F(ServerLoopTest, StopWaitsForRequestsOnTheWorkersAndStartsNoQueuedOne) {
    HttpsServerOptions options;
    options.Loops = 1;
    options.Connections = {.MaxConnections = 2, .MaxPerAddress = 2, .Reserve = 0};  // two workers
    Start(options);
    H2Client h2(port, caFile);
    ASSERT_TRUE(h2.Ready());
    for (int i = 0; i < 6; ++i) h2.Submit("GET", Host, "/slow");
    ASSERT_TRUE(h2.Flush());
    ASSERT_TRUE(gate.WaitInside(2, 20s));  // two on the workers, four queued behind them

    int insideWhenStopped = -1;
    std::thread stopper([&] {
        server->Stop();
        insideWhenStopped = gate.Inside();
    });
    // The loop ends the connection first; only then are the workers let go.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (server->Connections().Open() > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(server->Connections().Open(), 0u);
    gate.Open();
    stopper.join();
    EXPECT_EQ(insideWhenStopped, 0);  // Stop() returned only after the handlers did
    EXPECT_EQ(gate.Calls(), 2);       // the queued requests of the ended connection never started
}

// An answer in timed pieces waits on the loop's timer between its pieces, so the loop answers other
// connections meanwhile (both protocols).
TEST_F(ServerLoopTest, AnAnswerInTimedPiecesHoldsNoLoopWhileItPauses) {
    HttpsServerOptions options;
    options.Loops = 1;
    Start(options, [](const WireRequest& request) {
        WireAnswer answer;
        answer.Body = "answer to " + request.Target;
        if (request.Target == "/drip") {
            answer.Body = "0123456789ABCDEFGHIJ";
            answer.PieceBytes = 1;
            answer.PauseMs = 1000;  // the whole body takes 19 s at least
        }
        return answer;
    });
    RawTls http1(port, caFile, "http/1.1");
    ASSERT_TRUE(http1.Ready());
    ASSERT_TRUE(http1.Write(std::string("GET /drip HTTP/1.1\r\nHost: ") + Host + "\r\n\r\n"));
    const std::string begun = ReadUntil(http1, "\r\n\r\n0");
    ASSERT_NE(begun.find("Content-Length: 20"), std::string::npos) << begun;
    H2Client h2(port, caFile);
    ASSERT_TRUE(h2.Ready());
    const int32_t dripping = h2.Submit("GET", Host, "/drip");
    ASSERT_TRUE(h2.Flush());
    ASSERT_TRUE(h2.PumpUntil([&] { return !h2.Of(dripping).Body.empty(); }, 20s));

    RawTls other(port, caFile, "http/1.1");
    ASSERT_TRUE(other.Ready());
    const std::string got = Get(other, "/quick");
    EXPECT_NE(got.find("answer to /quick"), std::string::npos) << got;
    const int32_t quick = h2.Submit("GET", Host, "/quick");
    ASSERT_TRUE(h2.Flush());
    ASSERT_TRUE(h2.PumpUntil([&] { return h2.Of(quick).Closed; }, 20s));
    EXPECT_EQ(h2.Of(quick).Body, "answer to /quick");
    EXPECT_FALSE(h2.Of(dripping).Closed);  // still pausing between its pieces
    EXPECT_LT(h2.Of(dripping).Body.size(), 20u);
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// An answer larger than a connection's turn on the loop goes on in the loop's next turns, though
// the client sends nothing meanwhile (its window is large enough for the whole answer).
TEST_F(ServerLoopTest, AnAnswerLongerThanOneTurnGoesOnWithoutAWordFromTheClient) {
    HttpsServerOptions options;
    options.Loops = 1;
    const auto large = std::make_shared<const std::string>(24u << 20, 'x');
    Start(options, [large](const WireRequest&) {
        WireAnswer answer;
        answer.Body = *large;
        return answer;
    });
    curl_slist* connectTo = curl_slist_append(nullptr, ("::127.0.0.1:" + std::to_string(port)).c_str());
    for (const long version : {CURL_HTTP_VERSION_2TLS, CURL_HTTP_VERSION_1_1}) {
        std::string body;
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, (std::string("https://") + Host + "/large").c_str());
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo);
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, version);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        EXPECT_EQ(curl_easy_perform(handle), CURLE_OK) << version;
        curl_easy_cleanup(handle);
        EXPECT_EQ(body.size(), large->size()) << version;
    }
    curl_slist_free_all(connectTo);
}

// Requests sent ahead whose answers fill the output wait until it has room, and are then answered
// without another word from the client.
TEST_F(ServerLoopTest, RequestsSentAheadAreAnsweredOnceEarlierAnswersHaveGone) {
    HttpsServerOptions options;
    options.Loops = 1;
    const auto large = std::make_shared<const std::string>(200u << 10, 'x');
    Start(options, [large](const WireRequest& request) {
        WireAnswer answer;
        answer.Body = *large + "answer to " + request.Target;
        return answer;
    });
    RawTls http1(port, caFile, "http/1.1");
    ASSERT_TRUE(http1.Ready());
    std::string requests;
    for (int i = 1; i <= 4; ++i) requests += "GET /" + std::to_string(i) + " HTTP/1.1\r\nHost: " + Host + "\r\n\r\n";
    ASSERT_TRUE(http1.Write(requests));
    const std::string got = ReadUntil(http1, "answer to /4");
    for (int i = 1; i <= 4; ++i) EXPECT_NE(got.find("answer to /" + std::to_string(i)), std::string::npos) << i;
}

// A refusal reaches a client that goes on sending the body it announced: the server reads and drops
// what still comes instead of closing on unread bytes (a reset would destroy the answer unread).
TEST_F(ServerLoopTest, ARefusalReachesAClientThatGoesOnSending) {
    HttpsServerOptions options;
    options.Loops = 1;
    Start(options);
    for (int attempt = 0; attempt < 5; ++attempt) {
        RawTls http1(port, caFile, "http/1.1");
        ASSERT_TRUE(http1.Ready());
        ASSERT_TRUE(http1.Write(std::string("POST /upload HTTP/1.1\r\nHost: ") + Host +
                                "\r\nContent-Length: 100000000\r\n\r\n"));  // past the body limit: 413
        const std::string chunk(64u << 10, 'b');
        bool writing = true;
        for (int i = 0; i < 32 && writing; ++i) writing = http1.Write(chunk);
        EXPECT_TRUE(writing) << "the server stopped taking the client's bytes";
        bool closed = false;
        const std::string got = http1.ReadUntilClosed(20s, closed);
        EXPECT_EQ(got.rfind("HTTP/1.1 413", 0), 0u) << got;
        EXPECT_TRUE(closed);
    }
}

// A client that asks for a large answer and takes none of it is dropped after the stall time, while
// the loop goes on serving the others.
TEST_F(ServerLoopTest, AClientThatTakesNoAnswerBytesIsDroppedAfterTheStallTime) {
    HttpsServerOptions options;
    options.Loops = 1;
    options.Limits.StallTimeoutSeconds = 1;
    const auto large = std::make_shared<const std::string>(64u << 20, 'x');  // more than the socket buffers hold
    Start(options, [large](const WireRequest& request) {
        WireAnswer answer;
        answer.Body = request.Target == "/large" ? *large : "answer to " + request.Target;
        return answer;
    });
    RawTls stalled(port, caFile, "http/1.1");
    ASSERT_TRUE(stalled.Ready());
    ASSERT_TRUE(stalled.Write(std::string("GET /large HTTP/1.1\r\nHost: ") + Host + "\r\n\r\n"));
    RawTls other(port, caFile, "http/1.1");
    ASSERT_TRUE(other.Ready());
    const std::string got = Get(other, "/quick");
    EXPECT_NE(got.find("answer to /quick"), std::string::npos) << got;

    // The stalled connection leaves the table; the other stays.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (server->Connections().Open() > 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(server->Connections().Open(), 1u);
    const std::string again = Get(other, "/again");
    EXPECT_NE(again.find("answer to /again"), std::string::npos) << again;
}

// What a request log batching its lines per round sees: the loop's handlers run between
// BeginAnswers and EndAnswers on the loop's thread, pairs never nest, and an answer reaches the
// client only after the EndAnswers of its round.
class RoundWitness {
public:
    void Begin() {
        std::lock_guard guard(lock);
        if (depth++ != 0) ++nested;
    }
    void End() {
        std::lock_guard guard(lock);
        --depth;
        for (auto& path : held) flushed.insert(std::move(path));
        held.clear();
    }
    WireAnswer Answer(const WireRequest& request) {
        std::lock_guard guard(lock);
        if (depth != 1) outside.push_back(request.Target);
        held.push_back(request.Target);
        WireAnswer answer;
        answer.Body = "answer to " + request.Target;
        return answer;
    }
    bool Flushed(const std::string& path) {
        std::lock_guard guard(lock);
        return flushed.count(path) != 0;
    }
    std::vector<std::string> Outside() {
        std::lock_guard guard(lock);
        return outside;
    }
    int Nested() {
        std::lock_guard guard(lock);
        return nested;
    }

private:
    std::mutex lock;
    int depth = 0;  // one loop: one thread begins and ends
    int nested = 0;
    std::vector<std::string> held, outside;
    std::set<std::string> flushed;
};

TEST_F(ServerLoopTest, QuickAnswersRunInsideARoundAndGoOutAfterItsEnd) {
    // Shared with the server, which outlives the test's body until TearDown.
    auto shared = std::make_shared<RoundWitness>();
    RoundWitness& witness = *shared;
    HttpsServerOptions options;
    options.Loops = 1;
    options.BeginAnswers = [shared] { shared->Begin(); };
    options.EndAnswers = [shared] { shared->End(); };
    Start(options, [shared](const WireRequest& request) { return shared->Answer(request); });

    RawTls http1(port, caFile, "http/1.1");
    ASSERT_TRUE(http1.Ready());
    // Two requests in one write: both answered in the round that read them.
    ASSERT_TRUE(http1.Write(std::string("GET /one HTTP/1.1\r\nHost: ") + Host +
                            "\r\n\r\nGET /two HTTP/1.1\r\nHost: " + Host + "\r\n\r\n"));
    const std::string got = ReadUntil(http1, "answer to /two", [&](const std::string&) {
        EXPECT_TRUE(witness.Flushed("/one")) << "an answer went out before its round ended";
    });
    EXPECT_NE(got.find("answer to /one"), std::string::npos) << got;
    EXPECT_NE(got.find("answer to /two"), std::string::npos) << got;
    EXPECT_TRUE(witness.Flushed("/two"));

    H2Client h2(port, caFile);
    ASSERT_TRUE(h2.Ready());
    const int32_t stream = h2.Submit("GET", Host, "/three");
    ASSERT_TRUE(h2.Flush());
    ASSERT_TRUE(h2.PumpUntil([&] { return h2.Of(stream).Status != 0; }, 20s));
    EXPECT_TRUE(witness.Flushed("/three"));
    EXPECT_EQ(h2.Of(stream).Status, 200);

    EXPECT_TRUE(witness.Outside().empty()) << witness.Outside().front() << " was answered outside a round";
    EXPECT_EQ(witness.Nested(), 0);
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
