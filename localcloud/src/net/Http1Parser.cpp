#include "net/Http1Parser.h"

#include <algorithm>
#include <cctype>

namespace Tessel::Vela::LocalCloud {

namespace {

bool IsTokenChar(unsigned char c) {
    if (std::isalnum(c)) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The next line of `bytes` from `position` without its CRLF (a bare LF is taken too); npos when no
// line end has arrived yet.
std::size_t LineEnd(std::string_view bytes, std::size_t position, std::string_view& line) {
    std::size_t newline = bytes.find('\n', position);
    if (newline == std::string_view::npos) return std::string_view::npos;
    std::size_t end = newline;
    if (end > position && bytes[end - 1] == '\r') --end;
    line = bytes.substr(position, end - position);
    return newline + 1;
}

bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t') || u == 0x7f;
    });
}

}  // namespace

ParseStatus Http1Parser::ParseHead(std::string_view bytes, RequestHead& head, std::size_t& consumed) {
    head = RequestHead();
    std::size_t position = 0;
    // Empty lines before a request are allowed (a client may end the previous body with CRLF).
    std::string_view line;
    for (;;) {
        std::size_t next = LineEnd(bytes, position, line);
        if (next == std::string_view::npos)
            return bytes.size() > MaxHeadBytes ? ParseStatus::TooLarge : ParseStatus::Incomplete;
        position = next;
        if (!line.empty()) break;
        if (position > MaxHeadBytes) return ParseStatus::TooLarge;
    }
    // Request line: method SP target SP version.
    std::size_t firstSpace = line.find(' ');
    std::size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace) return ParseStatus::Bad;
    head.Method = std::string(line.substr(0, firstSpace));
    head.Target = std::string(line.substr(firstSpace + 1, lastSpace - firstSpace - 1));
    head.Version = std::string(line.substr(lastSpace + 1));
    if (!IsToken(head.Method) || head.Target.empty() || head.Target.find(' ') != std::string::npos ||
        HasControl(head.Target))
        return ParseStatus::Bad;
    if (head.Version != "HTTP/1.1" && head.Version != "HTTP/1.0") return ParseStatus::Bad;

    for (;;) {
        std::size_t next = LineEnd(bytes, position, line);
        if (next == std::string_view::npos)
            return bytes.size() > MaxHeadBytes ? ParseStatus::TooLarge : ParseStatus::Incomplete;
        if (next > MaxHeadBytes) return ParseStatus::TooLarge;
        position = next;
        if (line.empty()) break;
        if (line.front() == ' ' || line.front() == '\t') return ParseStatus::Bad;  // obsolete line folding
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return ParseStatus::Bad;
        std::string_view name = line.substr(0, colon);
        std::string_view value = Trim(line.substr(colon + 1));
        if (!IsToken(name) || HasControl(value)) return ParseStatus::Bad;
        if (head.Headers.size() >= MaxHeaderCount) return ParseStatus::TooLarge;
        head.Headers.emplace_back(std::string(name), std::string(value));
    }
    consumed = position;
    return ParseStatus::Complete;
}

BodyFraming Http1Parser::FramingOf(const RequestHead& head) {
    BodyFraming framing;
    bool haveLength = false;
    bool chunked = false;
    for (const auto& [name, value] : head.Headers) {
        if (EqualsNoCase(name, "Transfer-Encoding")) {
            if (!EqualsNoCase(value, "chunked") || chunked) return {BodyFraming::Kind::Bad, 0};
            chunked = true;
        } else if (EqualsNoCase(name, "Content-Length")) {
            if (value.empty() || value.size() > 18 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return {BodyFraming::Kind::Bad, 0};
            std::size_t length = std::stoull(value);
            if (haveLength && length != framing.Length) return {BodyFraming::Kind::Bad, 0};
            haveLength = true;
            framing.Length = length;
        }
    }
    if (chunked && haveLength) return {BodyFraming::Kind::Bad, 0};
    if (chunked) return {BodyFraming::Kind::Chunked, 0};
    if (haveLength) return {BodyFraming::Kind::Length, framing.Length};
    return {};
}

ParseStatus Http1Parser::DecodeChunked(std::string_view bytes, std::size_t maxBody, std::string& body,
                                       std::size_t& consumed) {
    body.clear();
    std::size_t position = 0;
    std::string_view line;
    for (;;) {
        std::size_t next = LineEnd(bytes, position, line);
        if (next == std::string_view::npos)
            return bytes.size() - position > 1024 ? ParseStatus::Bad : ParseStatus::Incomplete;
        std::string_view size = line.substr(0, line.find(';'));  // chunk extensions are ignored
        size = Trim(size);
        if (size.empty() || size.size() > 15) return ParseStatus::Bad;
        std::size_t length = 0;
        for (char c : size) {
            int digit = std::isxdigit(static_cast<unsigned char>(c)) == 0 ? -1
                        : c <= '9'                                        ? c - '0'
                                   : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
            if (digit < 0) return ParseStatus::Bad;
            length = length * 16 + static_cast<std::size_t>(digit);
        }
        position = next;
        if (length == 0) break;
        if (length > maxBody || body.size() > maxBody - length) return ParseStatus::TooLarge;
        if (bytes.size() - position < length + 2) return ParseStatus::Incomplete;
        body.append(bytes.substr(position, length));
        position += length;
        if (bytes.substr(position, 2) == "\r\n") {
            position += 2;
        } else if (bytes[position] == '\n') {
            position += 1;
        } else {
            return ParseStatus::Bad;
        }
    }
    // Trailer fields up to the empty line.
    for (;;) {
        std::size_t next = LineEnd(bytes, position, line);
        if (next == std::string_view::npos)
            return bytes.size() - position > MaxHeadBytes ? ParseStatus::TooLarge : ParseStatus::Incomplete;
        position = next;
        if (line.empty()) break;
    }
    consumed = position;
    return ParseStatus::Complete;
}

bool Http1Parser::KeepsAlive(const RequestHead& head) {
    for (const auto& [name, value] : head.Headers) {
        if (!EqualsNoCase(name, "Connection")) continue;
        // A list of options; "close" and "keep-alive" are the ones that matter.
        std::string lower(value);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("close") != std::string::npos) return false;
        if (lower.find("keep-alive") != std::string::npos) return true;
    }
    return head.Version == "HTTP/1.1";
}

}  // namespace Tessel::Vela::LocalCloud
