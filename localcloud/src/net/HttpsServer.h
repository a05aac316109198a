// vela-localcloud's HTTPS front: a listening socket on loopback, TLS with the server certificate,
// and per connection the protocol the client and the server agree on through ALPN: HTTP/2 when the
// client offers it (as service front-ends do), else HTTP/1.1. Every request of either protocol goes
// to the one handler.
//
// Threads: one accepting thread; each connection holds a connection worker until it ends. The
// connection table decides who may stay (at most `Connections.MaxConnections`, so every admitted
// connection has its worker at once); the requests that HTTP/2 connections multiplex run on request
// workers (as many again). Stop() ends every connection by shutting its socket, then joins all
// threads; the handler is not called after Stop() has returned.
#pragma once

#include "net/ConnectionTable.h"
#include "net/ElasticTaskQueue.h"
#include "net/HttpConnections.h"
#include "net/HttpWire.h"
#include "net/UploadBudget.h"

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace Tessel::Vela::LocalCloud {

struct HttpsServerOptions {
    std::string BindAddress = "127.0.0.1";
    int Port = 0;  // 0: a free port
    ConnectionPolicy Connections;
    bool OfferHttp2 = true;  // false: HTTP/1.1 only, like a front-end without HTTP/2
    ConnectionLimits Limits;
    std::size_t MaxUploadBytes = 512u << 20;  // unfinished request bodies of all connections
    // HTTP/2 requests it calls quick are answered on the connection's thread; empty: none are.
    WireTriage AnswersAtOnce;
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

private:
    void Accept();
    void Serve(int fd, std::uint64_t connection);

    HttpsServerOptions options;
    WireHandler handler;
    SSL_CTX* context = nullptr;
    int listening = -1;
    std::thread acceptor;
    ElasticTaskQueue connectionWorkers;
    ElasticTaskQueue requestWorkers;
    ConnectionTable table;
    UploadBudget uploads;
    std::uint64_t accepted = 0;  // connections so far (the accepting thread's); each is known by its number
    std::atomic<bool> stopping{false};
};

}  // namespace Tessel::Vela::LocalCloud
