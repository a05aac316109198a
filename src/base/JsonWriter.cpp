#include "base/JsonWriter.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace Tessel::Engine {

namespace {

// Appends the JSON string literal of `text`; runs of characters that need no escape are copied whole.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* escape = nullptr;
        switch (c) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '\b': escape = "\\b"; break;
        case '\f': escape = "\\f"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20) continue;
        }
        out.append(text, plainStart, i - plainStart);
        if (escape)
            out += escape;
        else
            out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        plainStart = i + 1;
    }
    out.append(text, plainStart, text.size() - plainStart);
    out += '"';
}

}  // namespace

void JsonWriter::NewLine() {
    out += '\n';
    out.append(2 * firstInContainer.size(), ' ');
}

void JsonWriter::BeforeValue() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (!firstInContainer.empty()) {
        if (!firstInContainer.back()) out += ',';
        firstInContainer.back() = false;
        if (indented) NewLine();
    }
}

// An empty container stays on one line ("[]", "{}").
void JsonWriter::EndContainer(char close) {
    const bool empty = firstInContainer.back();
    firstInContainer.pop_back();
    if (indented && !empty) NewLine();
    out += close;
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    out += '{';
    firstInContainer.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    EndContainer('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    out += '[';
    firstInContainer.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    EndContainer(']');
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    BeforeValue();
    AppendQuoted(out, name);
    out += indented ? ": " : ":";
    afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    BeforeValue();
    AppendQuoted(out, text);
    return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value) {
    BeforeValue();
    out += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Double(double value) {
    BeforeValue();
    if (!std::isfinite(value)) {
        out += "null";
        return *this;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    out += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    out += "null";
    return *this;
}

std::string JsonWriter::Quote(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    AppendQuoted(quoted, text);
    return quoted;
}

}  // namespace Tessel::Engine
