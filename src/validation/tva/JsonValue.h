// JsonValue and JsonObject: free-form JSON values, as the "properties" object of version 0.5
// annotations holds them. A JsonObject keeps its members in their stored order (the order in which they
// were read or added), because the properties object is written back in that order.
//
// Numbers keep the kind they were read as: a whole number that fits 64 bits is an integer (signed, or
// unsigned above the signed range), any other number a double. Integers are written as decimal digits,
// doubles by the document's double rule (TvaNumberWriter.h). Values own their children; a value type
// with no thread affinity.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Tessel::Vela::Tva {

class JsonValue;

class JsonObject {
public:
    using Member = std::pair<std::string, JsonValue>;

    JsonObject();
    JsonObject(const JsonObject&);
    JsonObject(JsonObject&&) noexcept;
    JsonObject& operator=(const JsonObject&);
    JsonObject& operator=(JsonObject&&) noexcept;
    ~JsonObject();

    // The value of the first member named `key`; nullptr when there is none.
    const JsonValue* Find(std::string_view key) const;
    JsonValue* Find(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    // Appends a member. The key is not checked against existing members; readers of a document with a
    // repeated key keep the last value through Set.
    void Add(std::string key, JsonValue value);
    // Replaces the value of the member named `key` in place, or appends the member when there is none.
    void Set(std::string_view key, JsonValue value);
    // Makes room for `count` members in all.
    void Reserve(std::size_t count);
    // Removes every member.
    void Clear();
    // Removes every member named `key`; returns whether there was one.
    bool Remove(std::string_view key);

    std::size_t Size() const;
    bool Empty() const;
    const std::vector<Member>& Members() const { return members; }

    // Compact JSON text of the object, members in stored order (see JsonValue::AppendJson).
    void AppendJson(std::string& out) const;

    friend bool operator==(const JsonObject& left, const JsonObject& right);

private:
    std::vector<Member> members;
};

class JsonValue {
public:
    enum class Kind { Null, Bool, Integer, Unsigned, Double, String, Array, Object };
    using Array = std::vector<JsonValue>;

    JsonValue() = default;  // null
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : value(value) {}
    JsonValue(std::int64_t value) : value(value) {}
    JsonValue(std::uint64_t value) : value(value) {}
    JsonValue(int value) : value(static_cast<std::int64_t>(value)) {}
    JsonValue(double value) : value(value) {}
    JsonValue(std::string value) : value(std::move(value)) {}
    JsonValue(std::string_view value) : value(std::string(value)) {}
    JsonValue(const char* value) : value(std::string(value)) {}
    JsonValue(Array value) : value(std::move(value)) {}
    JsonValue(JsonObject value) : value(std::move(value)) {}

    Kind GetKind() const { return static_cast<Kind>(value.index()); }
    bool IsNull() const { return GetKind() == Kind::Null; }
    bool IsNumber() const {
        return GetKind() == Kind::Integer || GetKind() == Kind::Unsigned || GetKind() == Kind::Double;
    }

    // Typed reads; each returns nullptr when the value is of another kind.
    const bool* AsBool() const { return std::get_if<bool>(&value); }
    const std::int64_t* AsInteger() const { return std::get_if<std::int64_t>(&value); }
    const std::uint64_t* AsUnsigned() const { return std::get_if<std::uint64_t>(&value); }
    const double* AsDouble() const { return std::get_if<double>(&value); }
    const std::string* AsString() const { return std::get_if<std::string>(&value); }
    const Array* AsArray() const { return std::get_if<Array>(&value); }
    const JsonObject* AsObject() const { return std::get_if<JsonObject>(&value); }
    Array* AsArray() { return std::get_if<Array>(&value); }
    JsonObject* AsObject() { return std::get_if<JsonObject>(&value); }

    // Any number as a double (integers converted, possibly rounded); false when the value is no number.
    bool ToDouble(double& out) const;

    // Compact JSON text by the document's rules (escapes of TvaStringWriter.h, numbers as above).
    // Raises TvaError for a non-finite double.
    std::string ToJson() const;
    void AppendJson(std::string& out) const;

    friend bool operator==(const JsonValue&, const JsonValue&) = default;

private:
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array, JsonObject> value;
};

// Defined here, where JsonValue is complete.
inline std::size_t JsonObject::Size() const { return members.size(); }
inline bool JsonObject::Empty() const { return members.empty(); }
inline void JsonObject::Reserve(std::size_t count) { members.reserve(count); }
inline void JsonObject::Clear() { members.clear(); }

}  // namespace Tessel::Vela::Tva
