// Fuzzes vela-localcloud's reading of multipart/form-data bodies. The first line is the
// Content-Type; the rest is the body.
#include "net/MultipartParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Tessel::Vela::LocalCloud;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string contentType = text.substr(0, newline);
    const std::string body = newline == std::string::npos ? std::string() : text.substr(newline + 1);
    // A fixed boundary reaches the part parser even when the first line names none.
    const std::string boundary = MultipartParser::BoundaryOf(contentType).value_or("B");
    auto parts = MultipartParser::Parse(body, boundary);
    if (!parts) return 0;
    size_t bytes = 0;
    for (const auto& part : *parts) bytes += part.Name.size() + part.Content.size();
    if (bytes > body.size()) std::abort();  // every part is a piece of the body
    return 0;
}
