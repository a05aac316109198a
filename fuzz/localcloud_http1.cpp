// Fuzzes vela-localcloud's reading of HTTP/1.1 requests: the request head, the body's framing and
// the chunked transfer coding, fed the way a connection feeds them (the head first, then the rest).
#include "net/Http1Parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Tessel::Vela::LocalCloud;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    RequestHead head;
    size_t consumed = 0;
    if (Http1Parser::ParseHead(bytes, head, consumed) != ParseStatus::Complete) {
        // Chunked decoding on its own, with a small limit so that the limit is reached too.
        std::string body;
        if (Http1Parser::DecodeChunked(bytes, 64, body, consumed) == ParseStatus::Complete &&
            (consumed > bytes.size() || body.size() > 64 || body.size() > consumed))
            std::abort();
        return 0;
    }
    if (consumed > bytes.size() || head.Method.empty() || head.Target.empty()) std::abort();
    (void)Http1Parser::KeepsAlive(head);
    const BodyFraming framing = Http1Parser::FramingOf(head);
    if (framing.Type == BodyFraming::Kind::Chunked) {
        std::string body;
        size_t coded = 0;
        const std::string rest = bytes.substr(consumed);
        if (Http1Parser::DecodeChunked(rest, 1 << 20, body, coded) == ParseStatus::Complete &&
            (coded > rest.size() || body.size() > coded))
            std::abort();
    }
    return 0;
}
