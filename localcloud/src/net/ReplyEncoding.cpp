#include "net/ReplyEncoding.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Tessel::Vela::LocalCloud {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A q parameter of exactly zero ("q=0", "q=0.0", "q=0.000") refuses the coding.
bool RefusedByQuality(std::string_view parameters) {
    while (!parameters.empty()) {
        const std::size_t semicolon = parameters.find(';');
        std::string_view parameter = Trim(parameters.substr(0, semicolon));
        parameters = semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
        if (parameter.size() < 2 || std::tolower(static_cast<unsigned char>(parameter[0])) != 'q' ||
            parameter[1] != '=')
            continue;
        std::string_view value = Trim(parameter.substr(2));
        if (value.empty() || value[0] != '0') return false;
        value.remove_prefix(1);
        if (!value.empty() && value[0] == '.') value.remove_prefix(1);
        return std::all_of(value.begin(), value.end(), [](char c) { return c == '0'; });
    }
    return false;
}

}  // namespace

bool ReplyEncoding::AcceptsGzip(std::string_view acceptEncoding) {
    while (!acceptEncoding.empty()) {
        const std::size_t comma = acceptEncoding.find(',');
        const std::string_view entry = acceptEncoding.substr(0, comma);
        acceptEncoding = comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
        const std::size_t semicolon = entry.find(';');
        const std::string_view coding = Trim(entry.substr(0, semicolon));
        if (!EqualsIgnoreCase(coding, "gzip") && !EqualsIgnoreCase(coding, "x-gzip") && coding != "*") continue;
        if (semicolon == std::string_view::npos || !RefusedByQuality(entry.substr(semicolon + 1))) return true;
    }
    return false;
}

bool ReplyEncoding::IsCompressible(std::string_view contentType) {
    const std::string_view type = Trim(contentType.substr(0, contentType.find(';')));
    auto startsWith = [&](std::string_view prefix) {
        return type.size() >= prefix.size() && EqualsIgnoreCase(type.substr(0, prefix.size()), prefix);
    };
    return (startsWith("text/") && !EqualsIgnoreCase(type, "text/event-stream")) ||
           EqualsIgnoreCase(type, "application/json") || EqualsIgnoreCase(type, "application/xml") ||
           EqualsIgnoreCase(type, "application/javascript") || EqualsIgnoreCase(type, "image/svg+xml");
}

std::string ReplyEncoding::Gzip(std::string_view data) {
    z_stream stream{};
    // 15 window bits plus 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("cannot start gzip compression");
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("gzip compression failed");
    out.resize(written);
    return out;
}

EncodedBody ReplyEncoding::Encode(std::string_view acceptEncoding, std::string_view contentType, std::string body) {
    if (body.size() < MinCompressedBytes || !IsCompressible(contentType) || !AcceptsGzip(acceptEncoding)) {
        return {std::move(body), {}};
    }
    return {Gzip(body), "gzip"};
}

}  // namespace Tessel::Vela::LocalCloud
