// The HTTPS front on its own, with a handler of the test's: which protocol a client gets, that
// HTTP/2 answers many requests of one connection at the same time, and that HTTP/1.1 reads every
// framing of a request body the same way HTTP/2 does.
#include "CloudTestSupport.h"
#include "RawClients.h"
#include "net/CertificateAuthority.h"
#include "net/HttpsServer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

// libcurl may deliver one body in several calls, so this appends instead of assigning. Returning
// anything other than the number of bytes offered makes curl fail the transfer with a write error.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

class HttpsServerTest : public ::testing::Test {
protected:
    void Start(WireHandler handler, bool offerHttp2 = true, WireTriage answersAtOnce = {}) {
        ServerIdentity identity =
            CertificateAuthority(state.path()).IssueServerCertificate({"front.vela.example", "account.vela.example"});
        caFile = identity.CaFile;
        HttpsServerOptions options;
        options.OfferHttp2 = offerHttp2;
        options.AnswersAtOnce = std::move(answersAtOnce);
        server =
            std::make_unique<HttpsServer>(identity.Certificate.get(), identity.Key.get(), std::move(handler), options);
        port = server->Start();
        curl_slist_free_all(connectTo);  // a test may start the server again
        connectTo = curl_slist_append(nullptr, ("::127.0.0.1:" + std::to_string(port)).c_str());
    }
    void TearDown() override {
        if (server) server->Stop();
        curl_slist_free_all(connectTo);
    }

    // The caller cleans up the handle. It keeps the pointer to body and to the connectTo list, so
    // both must outlive the transfer.
    CURL* Handle(const std::string& path, long version, std::string* body) {
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, ("https://front.vela.example" + path).c_str());
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo);
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, version);
        // Makes a transfer wait for a connection being set up to show whether it can multiplex,
        // instead of opening another one. The test with many requests on one connection depends on
        // this.
        curl_easy_setopt(handle, CURLOPT_PIPEWAIT, 1L);
        // Longer than the 20 seconds a Rendezvous waits, so a request that waited in vain can
        // still bring back "alone" before curl gives up on it.
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, body);
        return handle;
    }

    Tessel::Testing::TemporaryFolder state;
    std::filesystem::path caFile;
    std::unique_ptr<HttpsServer> server;
    int port = 0;
    curl_slist* connectTo = nullptr;
};

// Describes what the handler received, so that a test sees the request as the server read it.
WireAnswer Echo(const WireRequest& request) {
    WireAnswer answer;
    answer.Headers = {{"Content-Type", "text/plain"}};
    // The target is echoed as the handler received it. The protocol test expects "/a%20b?x=1&y=2"
    // back, so neither the path nor the query may be decoded on the way.
    answer.Body = request.Protocol + " " + request.Method + " " + request.Target +
                  " host=" + request.HeaderValue("Host") + " body=" + request.Body;
    return answer;
}

TEST_F(HttpsServerTest, TheClientGetsHttp2WhenItOffersItAndHttp1OtherwiseOrWhenTheServerOffersNoHttp2) {
    struct Case {
        const char* Name;
        bool ServerOffersHttp2;
        long Asked;
        long Got;
        const char* Protocol;
    };
    // CURL_HTTP_VERSION_2TLS offers HTTP/2 during the TLS handshake and falls back to HTTP/1.1.
    // The last case therefore asks for the same as the first, and the server's option alone
    // changes the outcome.
    const Case cases[] = {
        {"both offer HTTP/2", true, CURL_HTTP_VERSION_2TLS, CURL_HTTP_VERSION_2_0, "HTTP/2"},
        {"client asks HTTP/1.1", true, CURL_HTTP_VERSION_1_1, CURL_HTTP_VERSION_1_1, "HTTP/1.1"},
        {"server without HTTP/2", false, CURL_HTTP_VERSION_2TLS, CURL_HTTP_VERSION_1_1, "HTTP/1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Start(Echo, c.ServerOffersHttp2);
        std::string body;
        CURL* handle = Handle("/a%20b?x=1&y=2", c.Asked, &body);
        ASSERT_EQ(curl_easy_perform(handle), CURLE_OK);
        long version = 0;
        curl_easy_getinfo(handle, CURLINFO_HTTP_VERSION, &version);
        curl_easy_cleanup(handle);
        EXPECT_EQ(version, c.Got);
        EXPECT_EQ(body, std::string(c.Protocol) + " GET /a%20b?x=1&y=2 host=front.vela.example body=");
        // TearDown stops the last of these servers once more, so Stop has to accept a second call.
        server->Stop();
        curl_slist_free_all(connectTo);
        // Without the reset, TearDown would free the same list a second time.
        connectTo = nullptr;
    }
}

// A handler that answers only once `expected` requests are inside it at the same time (or a time
// limit passed): the answers tell whether the server ran them together.
class Rendezvous {
public:
    explicit Rendezvous(int expected) : expected(expected) {}
    WireAnswer operator()(const WireRequest&) {
        std::unique_lock guard(lock);
        ++inside;
        arrived.notify_all();
        // The wait releases the lock, which lets the other requests enter and count themselves. It
        // returns the predicate's value, so false means that the time ran out with too few
        // arrivals.
        const bool together = arrived.wait_for(guard, std::chrono::seconds(20), [&] { return inside >= expected; });
        WireAnswer answer;
        answer.Body = together ? "together" : "alone";
        return answer;
    }

private:
    const int expected;
    std::mutex lock;
    std::condition_variable arrived;
    // Counts arrivals and is never lowered. If a server ran 23 of 24 requests together, those 23
    // would time out and answer "alone", while the last one would find the count at 24 and answer
    // "together". For that reason the test checks every answer and not just one.
    int inside = 0;
};

TEST_F(HttpsServerTest, Http2AnswersTheRequestsOfOneConnectionAtTheSameTime) {
    constexpr int Count = 24;
    // Rendezvous holds a mutex and cannot be copied. The lambda captures a shared pointer, so
    // copies of the handler still count in the same object.
    auto rendezvous = std::make_shared<Rendezvous>(Count);
    Start([rendezvous](const WireRequest& request) { return (*rendezvous)(request); });

    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    // With a single connection allowed, the requests can be in the handler together only if the
    // server multiplexes them.
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 1L);
    // Sized up front because each handle keeps a pointer to its element. Growing the vector later
    // would move the strings away from under curl.
    std::vector<std::string> bodies(Count);
    std::vector<CURL*> handles;
    for (int i = 0; i < Count; ++i) {
        handles.push_back(
            Handle("/wait/" + std::to_string(i), CURL_HTTP_VERSION_2TLS, &bodies[static_cast<size_t>(i)]));
        curl_multi_add_handle(multi, handles.back());
    }
    int running = 0;
    do {
        curl_multi_perform(multi, &running);
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    } while (running > 0);
    // The results are read before the handles are removed, since a message does not survive the
    // removal of its handle.
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE) {
            EXPECT_EQ(message->data.result, CURLE_OK);
        }
    // CURLINFO_NUM_CONNECTS gives the new connections a transfer had to open. One transfer reports
    // 1 and the other 23 report 0, which makes the expected sum 1.
    long connections = 0;
    for (int i = 0; i < Count; ++i) {
        CURL* handle = handles[static_cast<size_t>(i)];
        long version = 0, opened = 0;
        curl_easy_getinfo(handle, CURLINFO_HTTP_VERSION, &version);
        curl_easy_getinfo(handle, CURLINFO_NUM_CONNECTS, &opened);
        connections += opened;
        EXPECT_EQ(version, CURL_HTTP_VERSION_2_0) << i;
        EXPECT_EQ(bodies[static_cast<size_t>(i)], "together") << i;
        curl_multi_remove_handle(multi, handle);
        curl_easy_cleanup(handle);
    }
    curl_multi_cleanup(multi);
    EXPECT_EQ(connections, 1);
}

// Every header field of the request as the handler received it, in order.
WireAnswer EchoFields(const WireRequest& request) {
    WireAnswer answer;
    answer.Headers = {{"Content-Type", "text/plain"}};
    for (const auto& [name, value] : request.Headers) answer.Body += name + "=" + value + ";";
    return answer;
}

// The streams of an HTTP/2 connection are reused request after request: a request sees its own
// header fields only, however many and long an earlier request's were, answered on the
// connection's own thread or on a worker.
TEST_F(HttpsServerTest, Http2RequestsOfOneConnectionSeeOnlyTheirOwnHeaderFields) {
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "answered at once" : "answered on a worker");
        server.reset();
        Start(EchoFields, true, [atOnce](const WireRequest&) { return atOnce; });
        H2Client h2(port, caFile);
        ASSERT_TRUE(h2.Ready());
        const std::string longValue(300, 'v');
        const std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, std::string>> cases = {
            {{{"x-first", longValue}, {"x-second", "2"}, {"x-third", "3"}},
             "host=front.vela.example;x-first=" + longValue + ";x-second=2;x-third=3;"},
            {{{"x-other", "o"}}, "host=front.vela.example;x-other=o;"},
            {{}, "host=front.vela.example;"},
            {{{"x-a", "1"}, {"x-b", "2"}}, "host=front.vela.example;x-a=1;x-b=2;"},
        };
        for (int round = 0; round < 2; ++round)
            for (const auto& [fields, expected] : cases) {
                const int32_t id = h2.Submit("GET", "front.vela.example", "/fields", fields);
                ASSERT_TRUE(h2.Flush());
                ASSERT_TRUE(h2.PumpUntil([&] { return h2.Of(id).Closed; }, 10s)) << expected;
                EXPECT_EQ(h2.Of(id).Status, 200);
                EXPECT_EQ(h2.Of(id).Body, expected);
            }
        server->Stop();
    }
}

// A body sent from a read callback of unknown length goes chunked over HTTP/1.1.
size_t ReadFrom(char* buffer, size_t size, size_t count, void* user) {
    auto* text = static_cast<std::string*>(user);
    // Hands over what fits and erases it, so the next call continues where this one stopped. The
    // 23 bytes of "first part, second part" fit in one call if the buffer has room for them; the
    // call after that returns 0, which tells curl that the body has ended.
    const size_t taken = std::min(text->size(), size * count);
    std::copy_n(text->data(), taken, buffer);
    text->erase(0, taken);
    return taken;
}

TEST_F(HttpsServerTest, EveryFramingOfARequestBodyArrivesWhole) {
    Start(Echo);
    const std::string large(200 * 1024, 'z');  // past curl's own threshold for "Expect: 100-continue"
    struct Case {
        const char* Name;
        long Version;
        bool Chunked;
        bool ExpectContinue;
        std::string Body;
        const char* Protocol;
    };
    const Case cases[] = {
        {"HTTP/1.1 with a length", CURL_HTTP_VERSION_1_1, false, false, "a=1&b=2", "HTTP/1.1"},
        {"HTTP/1.1 chunked", CURL_HTTP_VERSION_1_1, true, false, "first part, second part", "HTTP/1.1"},
        {"HTTP/1.1 awaiting 100 Continue", CURL_HTTP_VERSION_1_1, false, true, large, "HTTP/1.1"},
        {"HTTP/2", CURL_HTTP_VERSION_2TLS, false, false, large, "HTTP/2"},
        {"HTTP/2 from a callback", CURL_HTTP_VERSION_2TLS, true, false, "streamed", "HTTP/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string answer;
        CURL* handle = Handle("/echo", c.Version, &answer);
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // A copy, because ReadFrom consumes the string while c.Body is still needed for the
        // expected answer.
        std::string remaining = c.Body;
        curl_slist* headers = nullptr;
        if (c.Chunked) {
            curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadFrom);
            curl_easy_setopt(handle, CURLOPT_READDATA, &remaining);
            // HTTP/1.1 has to announce a body of unknown length as chunked. HTTP/2 marks the end
            // of a body in its own frames and does not allow this header.
            if (c.Version == CURL_HTTP_VERSION_1_1) headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
        } else {
            // The size is set before the pointer, and curl does not copy the bytes behind
            // CURLOPT_POSTFIELDS. c.Body lives in the case table and so outlasts the transfer.
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(c.Body.size()));
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, c.Body.c_str());
        }
        if (c.ExpectContinue) headers = curl_slist_append(headers, "Expect: 100-continue");
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
        ASSERT_EQ(curl_easy_perform(handle), CURLE_OK);
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(handle);
        // curl refers to the header list without copying it, so it is freed once the handle is
        // gone. Cases that add no header pass null, which both calls accept.
        curl_slist_free_all(headers);
        EXPECT_EQ(status, 200);
        EXPECT_EQ(answer, std::string(c.Protocol) + " POST /echo host=front.vela.example body=" + c.Body);
    }
}

TEST_F(HttpsServerTest, KeptAliveHttp1ConnectionServesTheNextRequestAndHeadGetsNoBody) {
    Start(Echo);
    std::string first, second;
    CURL* handle = Handle("/one", CURL_HTTP_VERSION_1_1, &first);
    ASSERT_EQ(curl_easy_perform(handle), CURLE_OK);
    // Changing the options on the same handle keeps its connection cache, which is what allows the
    // second request to reuse the connection.
    curl_easy_setopt(handle, CURLOPT_URL, "https://front.vela.example/two");
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &second);
    ASSERT_EQ(curl_easy_perform(handle), CURLE_OK);
    // Starts at -1 so that a value curl failed to fill in cannot pass for the expected 0.
    long opened = -1;
    curl_easy_getinfo(handle, CURLINFO_NUM_CONNECTS, &opened);
    curl_off_t length = 0;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    curl_easy_cleanup(handle);
    EXPECT_EQ(first, "HTTP/1.1 GET /one host=front.vela.example body=");
    EXPECT_EQ(opened, 0);  // the second request went over the first one's connection
    EXPECT_TRUE(second.empty());
    // The answer to HEAD still announces the length of the body that Echo produced, 48 bytes here,
    // though none of them is sent.
    EXPECT_EQ(length, static_cast<curl_off_t>(std::string("HTTP/1.1 HEAD /two host=front.vela.example body=").size()));
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
