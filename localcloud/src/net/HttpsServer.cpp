#include "net/HttpsServer.h"

#include "net/ServerLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace Tessel::Vela::LocalCloud {

namespace {

// Loops by default (at most one per core). Measured beside nghttpd with h2load, four loops cost
// 1.1-1.7x its CPU per trivial GET and two 1.0-1.2x (more loops wake more often, each with less to
// do), while 1,000 concurrent signed block requests over 8 connections finish as fast with two as
// with four on a quiet machine (four only help when other work takes the cores).
constexpr std::size_t DefaultLoops = 2;

// ALPN names in the server's order of preference; the second list leaves HTTP/2 out.
constexpr unsigned char Protocols[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
constexpr unsigned char Http1Only[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

int SelectProtocol(SSL*, const unsigned char** selected, unsigned char* selectedLength, const unsigned char* offered,
                   unsigned int offeredLength, void* offerHttp2) {
    const bool http2 = *static_cast<const bool*>(offerHttp2);
    unsigned char* chosen = nullptr;
    if (SSL_select_next_proto(&chosen, selectedLength, http2 ? Protocols : Http1Only,
                              http2 ? sizeof Protocols : sizeof Http1Only, offered,
                              offeredLength) != OPENSSL_NPN_NEGOTIATED)
        return SSL_TLSEXT_ERR_NOACK;  // nothing in common: go on without ALPN, as HTTP/1.1
    *selected = chosen;
    return SSL_TLSEXT_ERR_OK;
}

std::string AddressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    return text;
}

}  // namespace

HttpsServer::HttpsServer(X509* certificate, EVP_PKEY* key, WireHandler givenHandler, HttpsServerOptions givenOptions)
    : options(std::move(givenOptions)),
      handler(std::move(givenHandler)),
      requestWorkers(options.Connections.MaxConnections),
      table(options.Connections),
      uploads(options.MaxUploadBytes) {
    // OpenSSL writes to the socket with write(): a client that has gone must not kill the server
    // with SIGPIPE; the write fails with EPIPE instead.
    ::signal(SIGPIPE, SIG_IGN);
    context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) throw std::runtime_error("cannot create the TLS context");
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_read_ahead(context, 1);  // one read takes every record that has arrived
    if (SSL_CTX_use_certificate(context, certificate) != 1 || SSL_CTX_use_PrivateKey(context, key) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
        SSL_CTX_free(context);
        throw std::runtime_error("cannot set up the TLS server");
    }
    SSL_CTX_set_alpn_select_cb(context, &SelectProtocol, &options.OfferHttp2);
    std::size_t count = options.Loops;
    if (count == 0) count = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, DefaultLoops);
    const ConnectionServices services{handler, options.AnswersAtOnce, options.BeginAnswers, options.EndAnswers, table,
                                      uploads, options.Limits};
    for (std::size_t i = 0; i < count; ++i)
        loops.push_back(std::make_unique<ServerLoop>(context, services, requestWorkers));
}

HttpsServer::~HttpsServer() {
    Stop();
    SSL_CTX_free(context);
}

int HttpsServer::Start() {
    listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0) throw std::runtime_error(std::string("cannot open a socket: ") + std::strerror(errno));
    int one = 1;
    ::setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(options.Port));
    auto fail = [&](const std::string& what) {
        const std::string reason = std::strerror(errno);
        ::close(listening);
        listening = -1;
        throw std::runtime_error(what + " " + options.BindAddress + ":" + std::to_string(options.Port) + ": " + reason);
    };
    if (::inet_pton(AF_INET, options.BindAddress.c_str(), &address.sin_addr) != 1) {
        errno = EINVAL;
        fail("cannot bind");
    }
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("cannot bind");
    if (::listen(listening, SOMAXCONN) != 0) fail("cannot listen on");
    socklen_t length = sizeof address;
    ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
    for (auto& loop : loops) loop->Start();
    acceptor = std::thread([this] { Accept(); });
    return ntohs(address.sin_port);
}

void HttpsServer::Stop() {
    stopping = true;
    if (listening >= 0) ::shutdown(listening, SHUT_RDWR);  // wakes accept()
    if (acceptor.joinable()) acceptor.join();
    table.ShutAll();                        // refuses what is still accepted
    for (auto& loop : loops) loop->Stop();  // each ends its connections
    if (listening >= 0) {
        ::close(listening);
        listening = -1;
    }
    requestWorkers.shutdown();  // answers that come now have no connection left to go to
}

void HttpsServer::Accept() {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        int fd = ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping) return;
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));  // wait for a connection to end
                continue;
            }
            std::cerr << "vela-localcloud: accept failed: " << std::strerror(errno) << std::endl;
            return;
        }
        if (stopping) {
            ::close(fd);
            return;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const std::uint64_t connection = ++accepted;
        if (!table.Admit(connection, fd, AddressText(peer))) {
            ::close(fd);  // no place: refused at once rather than left waiting
            continue;
        }
        loops[connection % loops.size()]->Adopt(fd, connection);
    }
}

}  // namespace Tessel::Vela::LocalCloud
