// How vela-localcloud encodes a reply body on the wire, the way service front-ends do: a small answer
// goes as it is, because compressing it costs more time than the bytes it saves (a few hundred bytes
// fit one packet either way); a larger text answer is gzip-compressed at the fastest level when the
// client accepts gzip. Brotli at its highest quality, as a generic server library would pick, costs
// milliseconds per answer and is never used.
//
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Tessel::Vela::LocalCloud {

struct EncodedBody {
    std::string Bytes;
    std::string ContentEncoding;  // empty for identity, else "gzip"
};

class ReplyEncoding {
public:
    // Bodies below this many bytes are always sent as they are.
    static constexpr std::size_t MinCompressedBytes = 1024;

    // The body as it goes on the wire for a request with this Accept-Encoding header (empty: none).
    static EncodedBody Encode(std::string_view acceptEncoding, std::string_view contentType, std::string body);

    // True when the Accept-Encoding header lists gzip (or "*") without q=0.
    static bool AcceptsGzip(std::string_view acceptEncoding);
    // Text types worth compressing: text/*, JSON, XML, JavaScript.
    static bool IsCompressible(std::string_view contentType);
    // gzip (RFC 1952) of `data` at zlib's fastest level.
    static std::string Gzip(std::string_view data);
};

}  // namespace Tessel::Vela::LocalCloud
