/*
 * Holds the non-template half of the JSON reader: parsing, the integer rule and the error texts.
 * ParseObjectText supplies the root object, the templates in the header walk its members and
 * extend the path with Join, and a mismatch ends in an exception that carries that path.
 */
#include "service/Json/JsonFields.h"

#include <fmt/format.h>

namespace Tessel::Vela::Service::Json::Detail {

namespace {

std::string_view KindName(simdjson::dom::element value) {
    switch (value.type()) {
    case simdjson::dom::element_type::ARRAY: return "an array";
    case simdjson::dom::element_type::OBJECT: return "an object";
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64: return "an integer";
    case simdjson::dom::element_type::DOUBLE: return "a number";
    case simdjson::dom::element_type::STRING: return "a string";
    case simdjson::dom::element_type::BOOL: return "a truth value";
    case simdjson::dom::element_type::NULL_VALUE: return "null";
    }
    return "a value";
}

// Each parse reuses this parser's storage, which is why elements from the previous parse on the
// thread become invalid.
thread_local simdjson::dom::parser threadParser;

}  // namespace

void Fail(const std::string& path, std::string_view expected, simdjson::dom::element value) {
    throw JsonFieldError(fmt::format("member {}: expected {}, found {}", path, expected, KindName(value)));
}

// From "$" and "code" this makes "$.code", the form seen in error messages.
std::string Join(const std::string& path, std::string_view key) {
    std::string joined = path;
    joined += '.';
    joined += key;
    return joined;
}

std::int64_t ReadInteger(simdjson::dom::element value, const std::string& path, std::int64_t low, std::int64_t high) {
    std::int64_t number = 0;
    if (value.is_int64()) {
        number = value.get_int64().value_unsafe();
    } else if (value.is_uint64()) {
        // Reached for values above the signed 64-bit maximum, such as 9223372036854775808, which
        // have no int64 form to compare with the limits.
        throw JsonFieldError(fmt::format("member {}: integer out of range", path));
    } else {
        Fail(path, "an integer", value);
    }
    // Narrows to the member's own range: 3000000000 fits 64 bits but is refused for a 32-bit
    // member, so the caller's cast loses nothing.
    if (number < low || number > high)
        throw JsonFieldError(fmt::format("member {}: integer {} out of range", path, number));
    return number;
}

simdjson::dom::element ParseObjectText(std::string_view text) {
    simdjson::dom::element root;
    if (const auto error = threadParser.parse(text.data(), text.size()).get(root); error != simdjson::SUCCESS) {
        throw JsonArgumentError(fmt::format("JSON parse error: {}", simdjson::error_message(error)));
    }
    if (!root.is_object()) throw JsonArgumentError(fmt::format("JSON value is {}, not an object", KindName(root)));
    return root;
}

}  // namespace Tessel::Vela::Service::Json::Detail
