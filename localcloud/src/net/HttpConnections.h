// The two protocols a connection of vela-localcloud may speak once TLS has chosen one (ALPN):
// HTTP/1.1, one request after another, answered on the connection's own thread; and HTTP/2, whose
// multiplexed requests are answered on the request workers while the connection's thread keeps
// reading and writing frames (libnghttp2 keeps the session state).
// Each function serves the connection until it ends: the client closes it, it idles past the
// keep-alive time, a request passes its deadline or a limit, a protocol error, or the server shuts
// its socket (to stop, or to give its place to a new client).
#pragma once

#include "net/ConnectionTable.h"
#include "net/ElasticTaskQueue.h"
#include "net/HttpWire.h"
#include "net/TlsStream.h"
#include "net/UploadBudget.h"

#include <cstddef>
#include <cstdint>

namespace Tessel::Vela::LocalCloud {

struct ConnectionLimits {
    int KeepAliveTimeoutSeconds = 5;       // an idle connection is closed after this
    int RequestTimeoutSeconds = 30;        // a whole request, head and body, from its first byte
    int HandshakeTimeoutSeconds = 10;      // the whole TLS handshake
    int StallTimeoutSeconds = 30;          // a client that takes no answer bytes for this long is dropped
    std::size_t MaxBodyBytes = 64u << 20;  // larger request bodies are refused with 413
    std::size_t MaxUploadBytesPerConnection = 128u << 20;  // unfinished bodies of one connection
    std::size_t MaxHeaderBytes = 64u << 10;                // HTTP/2 decoded header list (as HTTP/1's head)
    std::size_t MaxHeaderFields = 128;
    unsigned MaxConcurrentStreams = 128;    // HTTP/2: requests a client may have open at once
    unsigned MaxResetsPerConnection = 200;  // HTTP/2: streams the client may reset before it is cut off
};

// What every connection shares: the handler, the request workers, the table of connections (where
// each reports whether it is idle, receiving or answering) and the budget of unfinished uploads.
struct ConnectionServices {
    const WireHandler& Handler;
    const WireTriage& AnswersAtOnce;  // may be empty
    ElasticTaskQueue& RequestWorkers;
    ConnectionTable& Table;
    UploadBudget& Uploads;
    const ConnectionLimits& Limits;
};

// `connection` is the connection's number, given to each of its requests and to the table.
void ServeHttp1(TlsStream& stream, const ConnectionServices& services, std::uint64_t connection);
void ServeHttp2(TlsStream& stream, const ConnectionServices& services, std::uint64_t connection);

}  // namespace Tessel::Vela::LocalCloud
