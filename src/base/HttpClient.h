// HttpClient: the engine's HTTP client. A few network threads (HttpClientSettings::networkThreads)
// drive the exchanges through libcurl's multi interface, each with its own share of the connection
// budget per host, so that together they never open more connections than it allows. Only https://
// addresses are fetched (a plain http:// address, or a redirection to one, fails as a
// ConnectionError without a byte sent in clear), TLS is always verified (system authorities plus an
// optional CA file), every exchange ends within the deadline, HTTP/2 is used where the server offers
// it, and connections are kept and reused between exchanges. Callers never wait on it: they build
// an HttpRequest, Send() it, and poll its isDone() flag once per frame.
//
// Ownership: a process-wide instance created on first use; its network threads start then and are
// stopped and joined when the process ends (exchanges still running are dropped). An exchange ends
// once, on the network thread that ran it (see HttpRequest::OnFinished).
// Thread affinity: every function is thread-safe.
#pragma once

#include "base/HttpClientSettings.h"

#include <memory>

namespace Tessel::Engine {

class HttpRequest;

class HttpClient {
public:
    // Replaces the settings; exchanges started afterwards use them.
    static void Configure(const HttpClientSettings& settings);
    static HttpClientSettings settings();

    // Starts the exchange on one of the network threads (HttpRequest::Send calls this).
    static void Submit(std::shared_ptr<HttpRequest> request);
    // Ends a running exchange (HttpRequest::Abort calls this); nothing when it is not running.
    static void Abort(const std::shared_ptr<HttpRequest>& request);

    // Number of exchanges the network threads are running or about to start.
    static std::size_t activeCount();

    class Core;
};

}  // namespace Tessel::Engine
