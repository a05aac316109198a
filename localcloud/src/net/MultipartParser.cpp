#include "net/MultipartParser.h"

#include <algorithm>
#include <cctype>

namespace Tessel::Vela::LocalCloud {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The value of parameter `key` in "type; a=1; b=\"two\"", or nothing. Quoted values may escape with '\'.
std::optional<std::string> Parameter(std::string_view header, std::string_view key) {
    std::size_t position = header.find(';');
    while (position != std::string_view::npos) {
        ++position;
        while (position < header.size() && (header[position] == ' ' || header[position] == '\t')) ++position;
        std::size_t equals = header.find('=', position);
        if (equals == std::string_view::npos) return std::nullopt;
        std::string name = Lower(Trim(header.substr(position, equals - position)));
        std::size_t valueStart = equals + 1;
        std::string value;
        std::size_t end = valueStart;
        if (valueStart < header.size() && header[valueStart] == '"') {
            end = valueStart + 1;
            for (; end < header.size() && header[end] != '"'; ++end) {
                if (header[end] == '\\' && end + 1 < header.size()) ++end;
                value.push_back(header[end]);
            }
            if (end >= header.size()) return std::nullopt;  // unterminated quote
            ++end;
        } else {
            end = std::min(header.find(';', valueStart), header.size());
            value = std::string(Trim(header.substr(valueStart, end - valueStart)));
        }
        if (name == key) return value;
        position = header.find(';', end);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> MultipartParser::BoundaryOf(std::string_view contentType) {
    std::string type = Lower(Trim(contentType.substr(0, contentType.find(';'))));
    if (type != "multipart/form-data") return std::nullopt;
    auto boundary = Parameter(contentType, "boundary");
    // RFC 2046: 1 to 70 characters.
    if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
    return boundary;
}

std::optional<std::vector<FormPart>> MultipartParser::Parse(std::string_view body, std::string_view boundary) {
    if (boundary.empty()) return std::nullopt;
    const std::string delimiter = "--" + std::string(boundary);
    std::vector<FormPart> parts;
    // The first delimiter may follow a preamble; later ones follow CRLF.
    std::size_t position = body.find(delimiter);
    if (position == std::string_view::npos ||
        (position != 0 && (position < 2 || body.substr(position - 2, 2) != "\r\n")))
        return std::nullopt;
    const std::string separator = "\r\n" + delimiter;
    for (;;) {
        position += delimiter.size();
        if (body.substr(position, 2) == "--") return parts;  // closing delimiter; the epilogue is ignored
        // Transport padding, then CRLF.
        while (position < body.size() && (body[position] == ' ' || body[position] == '\t')) ++position;
        if (body.substr(position, 2) != "\r\n") return std::nullopt;
        position += 2;
        std::size_t headersEnd = body.find("\r\n\r\n", position);
        // A part may come without header fields: the empty line follows the delimiter at once.
        std::string_view headers;
        if (body.substr(position, 2) == "\r\n") {
            position += 2;
        } else {
            if (headersEnd == std::string_view::npos) return std::nullopt;
            headers = body.substr(position, headersEnd - position);
            position = headersEnd + 4;
        }
        FormPart part;
        bool named = false;
        std::size_t lineStart = 0;
        while (lineStart <= headers.size() && !headers.empty()) {
            std::size_t lineEnd = std::min(headers.find("\r\n", lineStart), headers.size());
            std::string_view line = headers.substr(lineStart, lineEnd - lineStart);
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) return std::nullopt;
            std::string name = Lower(Trim(line.substr(0, colon)));
            std::string_view value = Trim(line.substr(colon + 1));
            if (name == "content-disposition") {
                if (Lower(Trim(value.substr(0, value.find(';')))) != "form-data") return std::nullopt;
                auto partName = Parameter(value, "name");
                if (!partName) return std::nullopt;
                part.Name = *partName;
                named = true;
                if (auto fileName = Parameter(value, "filename")) part.FileName = *fileName;
            } else if (name == "content-type") {
                part.ContentType = std::string(value);
            }
            if (lineEnd == headers.size()) break;
            lineStart = lineEnd + 2;
        }
        if (!named) return std::nullopt;
        std::size_t next = body.find(separator, position);
        if (next == std::string_view::npos) return std::nullopt;
        part.Content = std::string(body.substr(position, next - position));
        parts.push_back(std::move(part));
        position = next + 2;
    }
}

}  // namespace Tessel::Vela::LocalCloud
