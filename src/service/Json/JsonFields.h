// JSON field rules of the service client's result records, applied by a small field visitor.
//
// A record declares its members once through the field binding (base/FieldBinding.h), e.g.
//     template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
//         Base::VisitFields(self, visit);
//         visit("code", self.code);
//     }
// and JsonFields reads (DecodeObject) and writes (Write) it from that list:
// - a member is matched to the object member of exactly the same name (case-sensitive);
// - members absent from the text, or null in it, keep their defaults; members the record does not
//   declare are ignored; nested records and lists of records decode by the same rules;
// - 32- and 64-bit members take integral numbers in their range; a number with a fraction, a string
//   where a number belongs and the like are errors (JsonFieldError, naming the member path).
// Supported member types: std::int32_t, std::int64_t, bool, std::string, records, std::vector of any
// of these, string-to-string maps, and Tessel::Optional of any of these (empty = absent or null).
//
// Reading uses simdjson; writing goes through the engine's JsonWriter. Thread-safe (the parser is
// per thread).
#pragma once

#include "base/FieldBinding.h"
#include "base/JsonWriter.h"
#include "primitives/Optional.h"

#include <simdjson.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Tessel::Vela::Service::Json {

// The text is not a JSON object (a syntax error, or another kind of value at the top).
class JsonArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A member holds a value of the wrong kind or out of range; what() names the member path.
class JsonFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace Detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<Tessel::Optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsStringMap : std::false_type {};
template <class C, class A> struct IsStringMap<std::map<std::string, std::string, C, A>> : std::true_type {};

[[noreturn]] void Fail(const std::string& path, std::string_view expected, simdjson::dom::element value);
std::string Join(const std::string& path, std::string_view key);
std::int64_t ReadInteger(simdjson::dom::element value, const std::string& path, std::int64_t low, std::int64_t high);

template <class T> void ReadValue(simdjson::dom::element value, T& out, const std::string& path);

class ObjectReader {
public:
    ObjectReader(simdjson::dom::object object, const std::string& path) : object(object), path(path) {}

    template <class V> void operator()(std::string_view key, V& field) {
        simdjson::dom::element value;
        if (object.at_key(key).get(value) != simdjson::SUCCESS) return;  // absent: keep the default
        ReadValue(value, field, Join(path, key));
    }

private:
    simdjson::dom::object object;
    const std::string& path;
};

template <class T> void ReadValue(simdjson::dom::element value, T& out, const std::string& path) {
    if (value.is_null()) return;  // null keeps the default
    if constexpr (std::is_same_v<T, bool>) {
        bool flag = false;
        if (value.get_bool().get(flag) != simdjson::SUCCESS) Fail(path, "a truth value", value);
        out = flag;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        out = static_cast<std::int32_t>(ReadInteger(value, path, std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max()));
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        out = ReadInteger(value, path, std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max());
    } else if constexpr (std::is_same_v<T, std::string>) {
        std::string_view text;
        if (value.get_string().get(text) != simdjson::SUCCESS) Fail(path, "a string", value);
        out.assign(text);
    } else if constexpr (IsOptional<T>::value) {
        typename std::remove_cvref_t<decltype(out.Some)> inner{};
        ReadValue(value, inner, path);
        out = T::CreateSome(std::move(inner));
    } else if constexpr (IsVector<T>::value) {
        simdjson::dom::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS) Fail(path, "an array", value);
        T items;
        std::size_t index = 0;
        for (simdjson::dom::element item : array) {
            typename T::value_type decoded{};
            ReadValue(item, decoded, path + "[" + std::to_string(index++) + "]");
            items.push_back(std::move(decoded));
        }
        out = std::move(items);
    } else if constexpr (IsStringMap<T>::value) {
        simdjson::dom::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS) Fail(path, "an object", value);
        T table;
        for (auto member : object) {
            std::string text;
            ReadValue(member.value, text, Join(path, member.key));
            table[std::string(member.key)] = std::move(text);
        }
        out = std::move(table);
    } else if constexpr (FieldRecord<T>) {
        simdjson::dom::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS) Fail(path, "an object", value);
        ObjectReader reader(object, path);
        FieldList<T>::Visit(out, reader);
    } else {
        static_assert(sizeof(T) == 0, "member type without a JSON field rule");
    }
}

// Parses with the parser of this thread; the element stays valid until the thread's next parse.
simdjson::dom::element ParseObjectText(std::string_view text);

}  // namespace Detail

// Decodes the fields of `record` from JSON object text. Throws JsonArgumentError when the text is not
// a JSON object and JsonFieldError for a member of the wrong kind.
template <FieldRecord T> void DecodeObject(std::string_view text, T& record) {
    simdjson::dom::element root = Detail::ParseObjectText(text);
    const std::string path = "$";
    Detail::ObjectReader reader(root.get_object().value_unsafe(), path);
    FieldList<T>::Visit(record, reader);
}

namespace Detail {

template <class T> void WriteValue(Engine::JsonWriter& writer, const T& value);

class ObjectWriter {
public:
    explicit ObjectWriter(Engine::JsonWriter& writer) : writer(writer) {}
    template <class V> void operator()(std::string_view key, const V& field) {
        writer.Key(key);
        WriteValue(writer, field);
    }

private:
    Engine::JsonWriter& writer;
};

template <class T> void WriteValue(Engine::JsonWriter& writer, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        writer.Bool(value);
    } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
        writer.Int(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        writer.String(value);
    } else if constexpr (IsOptional<T>::value) {
        if (value.OnSome()) {
            WriteValue(writer, value.Some);
        } else {
            writer.Null();
        }
    } else if constexpr (IsVector<T>::value) {
        writer.BeginArray();
        for (const auto& item : value) WriteValue(writer, item);
        writer.EndArray();
    } else if constexpr (IsStringMap<T>::value) {
        writer.BeginObject();
        for (const auto& [key, text] : value) writer.Key(key).String(text);
        writer.EndObject();
    } else if constexpr (FieldRecord<T>) {
        writer.BeginObject();
        ObjectWriter fields(writer);
        FieldList<T>::Visit(value, fields);
        writer.EndObject();
    } else {
        static_assert(sizeof(T) == 0, "member type without a JSON field rule");
    }
}

}  // namespace Detail

// The JSON object text of a record, members in declaration order.
template <FieldRecord T> std::string Write(const T& record) {
    Engine::JsonWriter writer;
    Detail::WriteValue(writer, record);
    return writer.Take();
}

// Appends `value` (a record, a list of records, an optional one: null when empty, ...) to the text
// being written, by the same rules.
template <class T> void Write(Engine::JsonWriter& writer, const T& value) { Detail::WriteValue(writer, value); }

}  // namespace Tessel::Vela::Service::Json
