// HttpRequest: one HTTP exchange of the engine's HTTP client (HttpClient), and the handle that the
// caller keeps while it runs. The caller builds it on the main thread (method, address, headers, body),
// calls Send() once, and then looks at isDone() once per frame; when it reads true, the status, the
// error text and the response bytes are final and may be read. Nothing blocks.
//
// Ownership: always held by std::shared_ptr (Create). While the exchange runs the client keeps its
// own reference, so dropping the caller's handle does not cancel it; Abort() does.
// Thread affinity: build, Send and read results on one thread (the main thread). The network thread
// writes the results before it publishes isDone(); progress values may be read at any time.
#pragma once

#include "base/HttpClient.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tessel::Engine {

enum class HttpMethod { Get, Post, Put, Delete };

// "GET", "POST", "PUT", "DELETE".
std::string_view ToString(HttpMethod method);

enum class HttpResult {
    InProgress,       // not sent yet, or running
    Success,          // an HTTP answer with a status below 400
    ConnectionError,  // no HTTP answer: name resolution, connection, TLS, time-out, abort
    ProtocolError,    // an HTTP answer with status 400 or more (its body is still readable)
};

// How long the parts of one exchange took, measured by the HTTP client on its network thread (curl's
// timing info), so that the figures do not depend on when the caller looks. Each is the number of
// seconds from the start of the exchange at which that part was over; connect and TLS are 0 when
// the exchange went over a connection kept from an earlier one.
struct HttpTimings {
    double nameLookup = 0;  // the host name resolved
    double connect = 0;     // TCP connected
    double tls = 0;         // TLS handshake done
    double firstByte = 0;   // the first byte of the answer arrived
    double total = 0;       // the whole answer arrived: what the exchange took
    bool reusedConnection = false;
};

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
public:
    static std::shared_ptr<HttpRequest> Create(HttpMethod method, std::string url);
    static std::shared_ptr<HttpRequest> Get(std::string url) { return Create(HttpMethod::Get, std::move(url)); }
    // An exchange that is already over, with the given outcome: for answers that did not come over
    // the network (tests, replays). A ConnectionError carries status 0 whatever `status` says.
    static std::shared_ptr<HttpRequest> CreateCompleted(HttpMethod method, std::string url, HttpResult outcome,
                                                        long status, std::string body, std::string error = {});

    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest();

    HttpMethod method() const { return requestMethod; }
    const std::string& url() const { return requestUrl; }
    // The address with credentials removed (RedactUrl); the only form of it that may be logged.
    std::string RedactedUrl() const;

    // Adds a header, or replaces the value of one of the same name (case-insensitive). Before Send.
    void SetRequestHeader(std::string name, std::string value);
    const std::vector<std::pair<std::string, std::string>>& requestHeaders() const { return headers; }
    // The request body and its Content-Type header (unless a Content-Type header is already set).
    void SetBody(std::string bytes, std::string_view contentType);
    const std::string& body() const { return requestBody; }

    // Calls `notify` once when the exchange ends, right after isDone() reads true, on the thread that
    // ends it (the network thread; this thread when the exchange has already ended). It must be quick
    // and must not block the network thread. One callback per exchange; a second call replaces it.
    void OnFinished(std::function<void()> notify);

    // Hands the exchange to the client. Only the first call sends.
    void Send();
    // Ends a running exchange as a ConnectionError "Request aborted"; nothing when already done.
    void Abort();

    bool wasSent() const { return sent; }
    // True once the exchange has ended one way or the other; the results below are then final.
    bool isDone() const { return done.load(std::memory_order_acquire); }
    HttpResult result() const;
    // HTTP status of the answer; 0 while running and when no answer came.
    long responseCode() const;
    // Why it failed ("" on success): curl's message for connection errors, "HTTP <status>" otherwise.
    std::string error() const;
    // The response bytes (empty while running).
    const std::string& text() const;
    // The protocol the answer came over: "HTTP/2", "HTTP/1.1" or "HTTP/1.0"; empty while running
    // and when no answer came.
    std::string protocol() const;
    // The timings of an exchange that got an HTTP answer; empty while running, after a connection
    // error and for a request made with CreateCompleted.
    std::optional<HttpTimings> timings() const;

    // Fractions 0..1 of the download and the upload; 1 once done.
    float downloadProgress() const;
    float uploadProgress() const;

private:
    friend class HttpClient;
    friend class HttpClient::Core;
    HttpRequest(HttpMethod method, std::string url);
    // Called by the client's network thread, once, when the exchange ends.
    void Finish(HttpResult outcome, long status, std::string errorText);

    HttpMethod requestMethod;
    std::string requestUrl;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string requestBody;
    bool sent = false;

    // Written by the network thread before `done` is published.
    std::string responseBody;
    HttpResult outcome = HttpResult::InProgress;
    long status = 0;
    long httpVersion = 0;  // curl's CURL_HTTP_VERSION_* of the answer, 0 for none
    std::optional<HttpTimings> exchangeTimings;
    std::string errorText;
    std::atomic<bool> done{false};
    std::mutex finishLock;  // orders OnFinished against Finish
    std::function<void()> finished;

    // Progress, written by the network thread.
    std::atomic<std::int64_t> downloadNow{0}, downloadTotal{0}, uploadNow{0}, uploadTotal{0};
    std::atomic<bool> abortRequested{false};
};

}  // namespace Tessel::Engine
