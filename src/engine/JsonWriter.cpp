#include "engine/JsonWriter.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace Tessel::Engine {

void JsonWriter::BeforeValue() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (!firstInContainer.empty()) {
        if (!firstInContainer.back()) out += ',';
        firstInContainer.back() = false;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    out += '{';
    // Pushed after BeforeValue, which must update the parent's flag and not this one.
    firstInContainer.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    out += '}';
    firstInContainer.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    out += '[';
    firstInContainer.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    out += ']';
    firstInContainer.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    BeforeValue();
    out += Quote(name);
    out += ':';
    afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    BeforeValue();
    out += Quote(text);
    return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value) {
    BeforeValue();
    out += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Double(double value) {
    BeforeValue();
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) {
        out += "null";
        return *this;
    }
    // The shortest form of a double takes at most 24 characters, so the conversion fits.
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
    quoted += '"';
    for (const char c : text) {
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\b': quoted += "\\b"; break;
        case '\f': quoted += "\\f"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                quoted += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
            else
                quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

}  // namespace Tessel::Engine
