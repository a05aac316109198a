#include "base/JsonWriter.h"

#include "base/JsonEscape.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace Tessel::Engine {

namespace {

void AppendQuoted(std::string& out, std::string_view text) { AppendJsonString(out, text, JsonCharacters::Utf8); }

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
