#include "validation/tva/TvaJsonReader.h"

#include "validation/tva/TvaError.h"
#include "validation/tva/TvaNumberWriter.h"

#include <cmath>
#include <vector>

namespace Tessel::Vela::Tva::Detail {

using simdjson::dom::element_type;

// Walks from this node up to the root, which has no parent and adds no text, then writes the nodes
// in reverse. The chain blocks, 2, location becomes "blocks[2].location".
std::string JsonPath::Text() const {
    std::vector<const JsonPath*> chain;
    for (const JsonPath* node = this; node != nullptr && node->parent != nullptr; node = node->parent) {
        chain.push_back(node);
    }
    if (chain.empty()) return "the document";
    std::string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const JsonPath* node = *it;
        if (node->isIndex) {
            text += "[" + std::to_string(node->index) + "]";
        } else {
            // The first key gets no dot before it, and an index is written without one.
            if (!text.empty()) text += '.';
            text += node->key;
        }
    }
    return text;
}

void FailValue(const JsonPath& path, std::string_view expected) {
    throw TvaError("Invalid value at " + path.Text() + ": expected " + std::string(expected));
}

bool IsNull(JsonElement value) { return value.type() == element_type::NULL_VALUE; }

JsonObjectView ReadObject(JsonElement value, const JsonPath& path) {
    JsonObjectView object;
    if (value.get_object().get(object) != simdjson::SUCCESS) FailValue(path, "an object");
    return object;
}

double ReadDouble(JsonElement value, const JsonPath& path) {
    // The parser keeps whole numbers apart from fractions, and uses UINT64 for those beyond the
    // signed range, so 1 and 1.0 arrive as different types. All three are numbers here; a whole
    // number above 2^53 may be rounded by the cast.
    switch (value.type()) {
    case element_type::DOUBLE: return value.get_double().value_unsafe();
    case element_type::INT64: return static_cast<double>(value.get_int64().value_unsafe());
    case element_type::UINT64: return static_cast<double>(value.get_uint64().value_unsafe());
    default: FailValue(path, "a number");
    }
}

float ReadFloat(JsonElement value, const JsonPath& path) {
    // A value such as 1e39 comes back as infinity and is refused by the test below.
    const float number = NarrowToFloat(ReadDouble(value, path));
    // A coordinate beyond the float range would place its annotation at infinity.
    if (!std::isfinite(number)) FailValue(path, "a number within the float range");
    return number;
}

bool ReadBool(JsonElement value, const JsonPath& path) {
    bool result = false;
    if (value.get_bool().get(result) != simdjson::SUCCESS) FailValue(path, "true or false");
    return result;
}

std::string ReadString(JsonElement value, const JsonPath& path) {
    std::string text;
    ReadStringInto(text, value, path);
    return text;
}

void ReadStringInto(std::string& out, JsonElement value, const JsonPath& path) {
    if (IsNull(value)) {
        out.clear();
        return;
    }
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) FailValue(path, "a string");
    out.assign(text);
}

Guid ReadGuid(JsonElement value, const JsonPath& path) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) FailValue(path, "a GUID string");
    const Optional<Guid> guid = Guid::Parse(text);
    // A string that does not parse gets the same message as a value that is not a string.
    if (guid.OnNone()) FailValue(path, "a GUID string");
    return guid.Value();
}

Version ReadVersion(JsonElement value, const JsonPath& path) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) FailValue(path, "a version string");
    const Optional<Version> version = Version::ParseLenient(text);
    if (version.OnNone()) FailValue(path, "a version string");
    return version.Value();
}

Vector3F ReadVector3F(JsonElement value, const JsonPath& path) {
    Vector3F vector;
    for (auto [key, item] : ReadObject(value, path)) {
        if (TextIs(key, "x"))
            vector.x = ReadFloat(item, path.Key("x"));
        else if (TextIs(key, "y"))
            vector.y = ReadFloat(item, path.Key("y"));
        else if (TextIs(key, "z"))
            vector.z = ReadFloat(item, path.Key("z"));
    }
    return vector;
}

Vector4F ReadVector4F(JsonElement value, const JsonPath& path) {
    Vector4F vector;
    for (auto [key, item] : ReadObject(value, path)) {
        if (TextIs(key, "x"))
            vector.x = ReadFloat(item, path.Key("x"));
        else if (TextIs(key, "y"))
            vector.y = ReadFloat(item, path.Key("y"));
        else if (TextIs(key, "z"))
            vector.z = ReadFloat(item, path.Key("z"));
        else if (TextIs(key, "w"))
            vector.w = ReadFloat(item, path.Key("w"));
    }
    return vector;
}

namespace {

// An angle on the earth: -limit to limit degrees.
double ReadDegrees(JsonElement value, const JsonPath& path, double limit) {
    const double degrees = ReadDouble(value, path);
    // Both ends are allowed: a latitude of 90 passes and 90.5 fails.
    if (!(degrees >= -limit && degrees <= limit)) {
        // The message is chosen by the limit alone, so any limit other than 90 is reported as a
        // longitude.
        FailValue(path, limit == 90.0 ? "a latitude from -90 to 90 degrees" : "a longitude from -180 to 180 degrees");
    }
    return degrees;
}

}  // namespace

Location ReadLocationOffset(JsonElement value, const JsonPath& path) {
    Location location;
    for (auto [key, item] : ReadObject(value, path)) {
        if (TextIs(key, "latitude"))
            location.latitude = ReadDouble(item, path.Key("latitude"));
        else if (TextIs(key, "longitude"))
            location.longitude = ReadDouble(item, path.Key("longitude"));
        else if (TextIs(key, "altitude"))
            location.altitude = ReadDouble(item, path.Key("altitude"));
    }
    return location;
}

Location ReadLocation(JsonElement value, const JsonPath& path) {
    Location location;
    for (auto [key, item] : ReadObject(value, path)) {
        if (TextIs(key, "latitude"))
            location.latitude = ReadDegrees(item, path.Key("latitude"), 90.0);
        else if (TextIs(key, "longitude"))
            location.longitude = ReadDegrees(item, path.Key("longitude"), 180.0);
        else if (TextIs(key, "altitude"))
            location.altitude = ReadDouble(item, path.Key("altitude"));
    }
    return location;
}

std::optional<Transform> ReadNullableTransform(JsonElement value, const JsonPath& path) {
    if (IsNull(value)) return std::nullopt;
    Transform transform;
    for (auto [key, item] : ReadObject(value, path)) {
        if (TextIs(key, "position"))
            transform.position = ReadVector3F(item, path.Key("position"));
        else if (TextIs(key, "rotation"))
            transform.rotation = ReadVector4F(item, path.Key("rotation"));
        else if (TextIs(key, "scale"))
            transform.scale = ReadVector3F(item, path.Key("scale"));
    }
    return transform;
}

JsonObject ReadJsonObject(JsonObjectView object) {
    JsonObject result;
    ReadJsonObjectInto(result, object);
    return result;
}

void ReadJsonObjectInto(JsonObject& out, JsonObjectView object) {
    out.Clear();
    out.Reserve(object.size());
    for (auto [key, item] : object) out.Set(key, ReadJsonValue(item));
}

// Needs no path, since it raises no error of its own: each JSON type listed has a JsonValue form.
// Whole numbers stay integers instead of passing through double, which would lose digits of large
// ones.
JsonValue ReadJsonValue(JsonElement value) {
    switch (value.type()) {
    case element_type::NULL_VALUE: return JsonValue();
    case element_type::BOOL: return JsonValue(value.get_bool().value_unsafe());
    case element_type::INT64: return JsonValue(value.get_int64().value_unsafe());
    case element_type::UINT64: return JsonValue(value.get_uint64().value_unsafe());
    case element_type::DOUBLE: return JsonValue(value.get_double().value_unsafe());
    case element_type::STRING: return JsonValue(value.get_string().value_unsafe());
    case element_type::ARRAY: {
        simdjson::dom::array array;
        // The switch has already settled the type, so this test only guards the access.
        if (value.get_array().get(array) != simdjson::SUCCESS) return JsonValue();
        JsonValue::Array items;
        items.reserve(array.size());
        for (JsonElement item : array) items.push_back(ReadJsonValue(item));
        return JsonValue(std::move(items));
    }
    case element_type::OBJECT: {
        JsonObjectView object;
        if (value.get_object().get(object) != simdjson::SUCCESS) return JsonValue();
        return JsonValue(ReadJsonObject(object));
    }
    }
    return JsonValue();
}

std::optional<std::string_view> FindKind(JsonObjectView object, bool& isString) {
    std::optional<JsonElement> kind;
    for (auto [key, item] : object) {
        if (TextIs(key, "type")) kind = item;
    }
    isString = false;
    if (!kind || IsNull(*kind)) return std::nullopt;
    std::string_view text;
    if (kind->get_string().get(text) != simdjson::SUCCESS) return std::string_view();
    isString = true;
    return text;
}

}  // namespace Tessel::Vela::Tva::Detail
