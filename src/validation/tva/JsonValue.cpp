/*
 * Keeps object members in a vector searched from the front, and writes values as compact JSON. The
 * AppendJson methods of JsonObject and JsonValue call each other down the tree and append to one
 * shared string, so nesting depth becomes call depth. ToJson starts that walk with an empty
 * string. When a number cannot be written, the exception leaves the text already appended in the
 * caller's string.
 */
#include "validation/tva/JsonValue.h"

#include "validation/tva/TvaNumberWriter.h"
#include "validation/tva/TvaStringWriter.h"

#include <algorithm>
#include <charconv>

namespace Tessel::Vela::Tva {

// Defaulted here because JsonValue is still incomplete where the header declares JsonObject, and
// copying or destroying the members needs the full type.
JsonObject::JsonObject() = default;
JsonObject::JsonObject(const JsonObject&) = default;
JsonObject::JsonObject(JsonObject&&) noexcept = default;
JsonObject& JsonObject::operator=(const JsonObject&) = default;
JsonObject& JsonObject::operator=(JsonObject&&) noexcept = default;
JsonObject::~JsonObject() = default;

const JsonValue* JsonObject::Find(std::string_view key) const {
    for (const auto& member : members) {
        if (member.first == key) return &member.second;
    }
    return nullptr;
}

JsonValue* JsonObject::Find(std::string_view key) {
    for (auto& member : members) {
        if (member.first == key) return &member.second;
    }
    return nullptr;
}

void JsonObject::Add(std::string key, JsonValue value) { members.emplace_back(std::move(key), std::move(value)); }

void JsonObject::Set(std::string_view key, JsonValue value) {
    // Replaces the first match and keeps its position; later duplicates made with Add stay as they
    // are.
    if (JsonValue* existing = Find(key)) {
        *existing = std::move(value);
    } else {
        members.emplace_back(std::string(key), std::move(value));
    }
}

bool JsonObject::Remove(std::string_view key) {
    const auto removed = std::erase_if(members, [&](const Member& member) { return member.first == key; });
    return removed > 0;
}

void JsonObject::AppendJson(std::string& out) const {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, element] : members) {
        if (!first) out.push_back(',');
        first = false;
        AppendQuotedString(out, key);
        out.push_back(':');
        element.AppendJson(out);
    }
    out.push_back('}');
}

// Order counts: {"a":1,"b":2} and {"b":2,"a":1} are unequal, as the vectors are compared element
// by element.
bool operator==(const JsonObject& left, const JsonObject& right) { return left.members == right.members; }

bool JsonValue::ToDouble(double& out) const {
    if (const auto* d = AsDouble()) {
        out = *d;
    } else if (const auto* i = AsInteger()) {
        // Beyond 2^53 this may round: 9007199254740993 becomes 9007199254740992.
        out = static_cast<double>(*i);
    } else if (const auto* u = AsUnsigned()) {
        out = static_cast<double>(*u);
    } else {
        // out keeps its old value here.
        return false;
    }
    return true;
}

void JsonValue::AppendJson(std::string& out) const {
    switch (GetKind()) {
    case Kind::Null: out += "null"; return;
    case Kind::Bool: out += *AsBool() ? "true" : "false"; return;
    case Kind::Integer:
    case Kind::Unsigned: {
        // The longest text is 20 characters, as for -9223372036854775808 or 18446744073709551615,
        // so to_chars cannot run out of room. It writes no terminator, hence the end pointer.
        char digits[24];
        const auto end = GetKind() == Kind::Integer ? std::to_chars(digits, digits + sizeof digits, *AsInteger()).ptr
                                                    : std::to_chars(digits, digits + sizeof digits, *AsUnsigned()).ptr;
        out.append(digits, end);
        return;
    }
    case Kind::Double: AppendDouble(out, *AsDouble()); return;
    case Kind::String: AppendQuotedString(out, *AsString()); return;
    case Kind::Array: {
        out.push_back('[');
        bool first = true;
        for (const auto& element : *AsArray()) {
            if (!first) out.push_back(',');
            first = false;
            element.AppendJson(out);
        }
        out.push_back(']');
        return;
    }
    case Kind::Object: AsObject()->AppendJson(out); return;
    }
}

std::string JsonValue::ToJson() const {
    std::string out;
    AppendJson(out);
    return out;
}

}  // namespace Tessel::Vela::Tva
