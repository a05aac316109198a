// The two protocols a connection of vela-localcloud may speak once TLS has chosen one (ALPN):
// HTTP/1.1, one request after another, answered on the connection's own thread; and HTTP/2, whose
// multiplexed requests are answered on the request workers while the connection's thread keeps
// reading and writing frames (libnghttp2 keeps the session state).
// Each function serves the connection until it ends: the client closes it, it idles past the
// keep-alive time, a protocol error, or the server shuts its socket to stop.
#pragma once

#include "net/ElasticTaskQueue.h"
#include "net/HttpWire.h"
#include "net/TlsStream.h"

#include <cstddef>
#include <cstdint>

namespace Tessel::Vela::LocalCloud {

struct ConnectionLimits {
    int KeepAliveTimeoutSeconds = 5;       // an idle connection is closed after this
    std::size_t MaxBodyBytes = 64u << 20;  // larger request bodies are refused with 413
    unsigned MaxConcurrentStreams = 128;   // HTTP/2: requests a client may have open at once
};

// `connection` is the connection's number, given to each of its requests.
void ServeHttp1(TlsStream& stream, const WireHandler& handler, const ConnectionLimits& limits,
                std::uint64_t connection);
void ServeHttp2(TlsStream& stream, const WireHandler& handler, ElasticTaskQueue& requestWorkers,
                const ConnectionLimits& limits, std::uint64_t connection);

}  // namespace Tessel::Vela::LocalCloud
