// Reading HTTP/1.1 requests off the wire: the request head (request line and header fields) and
// the body's framing (Content-Length or chunked transfer coding). Strict where lenience lets two
// readers disagree about where a request ends: a length given twice differently, a length beside
// chunked coding, folded header lines and any other transfer coding are refused.
//
// Pure functions over the bytes received so far; thread-safe.
#pragma once

#include "routes/Exchange.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Tessel::Vela::LocalCloud {

struct RequestHead {
    std::string Method;
    std::string Target;
    std::string Version;    // "HTTP/1.1" or "HTTP/1.0"
    NameValueList Headers;  // in wire order, values without surrounding blanks
};

enum class ParseStatus { Incomplete, Complete, Bad, TooLarge };

struct BodyFraming {
    enum class Kind { None, Length, Chunked, Bad } Type = Kind::None;
    std::size_t Length = 0;  // Kind::Length
};

class Http1Parser {
public:
    static constexpr std::size_t MaxHeadBytes = 64 * 1024;
    static constexpr std::size_t MaxHeaderCount = 128;

    // Parses the head at the start of `bytes`. On Complete, `consumed` is its length including the
    // empty line that ends it.
    static ParseStatus ParseHead(std::string_view bytes, RequestHead& head, std::size_t& consumed);

    // How the body of a request with this head is delimited.
    static BodyFraming FramingOf(const RequestHead& head);

    // Decodes a chunked body at the start of `bytes` (trailer fields are read and dropped). On
    // Complete, `body` holds the data and `consumed` the length of the coded form; TooLarge when the
    // data pass `maxBody` bytes.
    static ParseStatus DecodeChunked(std::string_view bytes, std::size_t maxBody, std::string& body,
                                     std::size_t& consumed);

    // Whether the connection stays open after this request's answer.
    static bool KeepsAlive(const RequestHead& head);
};

}  // namespace Tessel::Vela::LocalCloud
