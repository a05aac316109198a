// vela-localcloud's HTTPS front: a listening socket on loopback, TLS with the server certificate,
// and per connection the protocol the client and the server agree on through ALPN: HTTP/2 when the
// client offers it (as service front-ends do), else HTTP/1.1. Every request of either protocol goes
// to the one handler.
//
// Threads: one accepting thread and a few event loops (`Loops`); each accepted connection lives on
// one loop, which reads it, answers the requests the triage calls quick and writes the answers,
// many at a time. The other requests (computing, paused by a fault, a sign-in) run on workers (at
// most `Connections.MaxConnections`, started as needed and retired when idle) and come back to
// their connection's loop. The connection table decides who may stay (at most
// `Connections.MaxConnections`). Stop() ends every connection, then joins all threads; the handler
// is not called after Stop() has returned.
#pragma once

#include "net/ConnectionTable.h"
#include "net/ElasticTaskQueue.h"
#include "net/HttpConnections.h"
#include "net/HttpWire.h"
#include "net/UploadBudget.h"

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Tessel::Vela::LocalCloud {

class ServerLoop;

struct HttpsServerOptions {
    std::string BindAddress = "127.0.0.1";
    int Port = 0;  // 0: a free port
    ConnectionPolicy Connections;
    bool OfferHttp2 = true;  // false: HTTP/1.1 only, like a front-end without HTTP/2
    ConnectionLimits Limits;
    std::size_t MaxUploadBytes = 512u << 20;  // unfinished request bodies of all connections
    // Requests it calls quick are answered on the connection's loop; empty: none are.
    WireTriage AnswersAtOnce;
    std::size_t Loops = 0;  // event-loop threads; 0: two (one on a single core)
    // Called on a loop's thread around each round in which it feeds a connection what arrived (the
    // handlers of quick requests run in between); the answers of the round are written only after
    // EndAnswers. Pairs never nest; handlers on the workers run outside any pair. Either may be empty.
    std::function<void()> BeginAnswers;
    std::function<void()> EndAnswers;
};

class HttpsServer {
public:
    // Takes its own references to certificate and key; throws std::runtime_error when TLS cannot be set up.
    HttpsServer(X509* certificate, EVP_PKEY* key, WireHandler handler, HttpsServerOptions options);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // Binds and starts accepting; returns the port. Throws std::runtime_error when it cannot bind.
    int Start();
    // Stops accepting, ends every connection and joins every thread. Idempotent.
    void Stop();

    const ConnectionTable& Connections() const { return table; }
    std::size_t Loops() const { return loops.size(); }

private:
    void Accept();

    HttpsServerOptions options;
    WireHandler handler;
    SSL_CTX* context = nullptr;
    int listening = -1;
    std::thread acceptor;
    ElasticTaskQueue requestWorkers;
    ConnectionTable table;
    UploadBudget uploads;
    std::vector<std::unique_ptr<ServerLoop>> loops;
    std::uint64_t accepted = 0;  // connections so far (the accepting thread's); each is known by its number
    std::atomic<bool> stopping{false};
};

}  // namespace Tessel::Vela::LocalCloud
