// One HTTP exchange as the server's connections see it, the same for HTTP/1.1 and HTTP/2: the request
// as it arrived (header names as sent; HTTP/2 sends them in lower case) and the answer with the way
// it is to go out, whole, in timed pieces, or cut (the faults a real network produces).
// Plain values.
#pragma once

#include "routes/Exchange.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Tessel::Vela::LocalCloud {

struct WireRequest {
    std::string Protocol;  // "HTTP/1.1", "HTTP/1.0" or "HTTP/2"
    std::string Method;
    std::string Target;            // path and query as sent ("/a/b?c=d")
    NameValueList Headers;         // in wire order; HTTP/2's authority comes first as "host"
    std::string Body;              // without transfer coding
    std::uint64_t Connection = 0;  // which connection it came over: the server counts them from 1

    // First value of a header, matched without regard to case; empty when absent.
    std::string HeaderValue(std::string_view name) const;
};

struct WireAnswer {
    int Status = 200;
    // The Content-Type, sent before Headers when not empty: a constant, as the answer may go out
    // after its handler has returned.
    std::string_view ContentType;
    NameValueList Headers;  // Content-Length is added by the connection
    std::string Body;
    // Drops the exchange before any answer: HTTP/1.1 closes the connection, HTTP/2 resets the stream.
    bool DropBeforeAnswer = false;
    // Bytes of Body sent before the exchange is cut the same way (announcing the whole length);
    // SIZE_MAX sends the whole body.
    std::size_t CutAfterBytes = SIZE_MAX;
    // Body pieces of at most this many bytes with a pause between them; 0: no pieces.
    std::size_t PieceBytes = 0;
    int64_t PauseMs = 0;
};

// Answers one request; runs on a server worker, may block (faults pause, localization computes).
using WireHandler = std::function<WireAnswer(const WireRequest&)>;
// Whether a request is surely answered at once (no pause, no long computation), so that an HTTP/2
// connection answers it on its own thread instead of handing it to a worker and back.
using WireTriage = std::function<bool(const WireRequest&)>;

// The reason phrase of an HTTP/1.1 status line.
const char* StatusReason(int status);

}  // namespace Tessel::Vela::LocalCloud
