// Reading of annotation-document values from a parsed JSON tree (simdjson DOM); used by TvaDecoder and
// not meant for other callers.
//
// Each reader takes the value and its path in the document and either returns the field's value or
// raises TvaError naming the path and what was expected ("Invalid value at blocks[2].location.latitude:
// expected a number"). Rules shared by all versions:
//   - numbers: any JSON number; float fields take the nearest float;
//   - strings and lists: JSON null reads as empty;
//   - records that are values (vectors, locations), numbers, truth values and GUIDs: null is an error;
//   - optional fields: null or a missing key is empty.
// Stateless; callable from any thread.
#pragma once

#include "primitives/Optional.h"
#include "validation/tva/Guid.h"
#include "validation/tva/JsonValue.h"
#include "validation/tva/TvaRecords.h"
#include "validation/tva/Version.h"

#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Tessel::Vela::Tva::Detail {

using JsonElement = simdjson::dom::element;
using JsonObjectView = simdjson::dom::object;

// Where a value lies in the document: a chain of keys and list indexes kept on the stack while reading;
// turned into text ("annotations[3].parent") only when an error is raised.
class JsonPath {
public:
    JsonPath() = default;
    JsonPath Key(std::string_view key) const { return JsonPath(this, key, 0, false); }
    JsonPath Index(std::size_t index) const { return JsonPath(this, {}, index, true); }
    std::string Text() const;

private:
    JsonPath(const JsonPath* parent, std::string_view key, std::size_t index, bool isIndex)
        : parent(parent), key(key), index(index), isIndex(isIndex) {}

    const JsonPath* parent = nullptr;
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;
};

[[noreturn]] void FailValue(const JsonPath& path, std::string_view expected);

// Whether a key or kind is `name`: a length test and a comparison of known length, both inline, as
// every key of every record is matched against the names its reader knows.
template <std::size_t N> [[gnu::always_inline]] inline bool TextIs(std::string_view text, const char (&name)[N]) {
    return text.size() == N - 1 && __builtin_memcmp(text.data(), name, N - 1) == 0;
}

bool IsNull(JsonElement value);
JsonObjectView ReadObject(JsonElement value, const JsonPath& path);
float ReadFloat(JsonElement value, const JsonPath& path);
double ReadDouble(JsonElement value, const JsonPath& path);
bool ReadBool(JsonElement value, const JsonPath& path);
std::string ReadString(JsonElement value, const JsonPath& path);
// The same into `out`, whose storage is reused (records are read in place, not built and moved in).
void ReadStringInto(std::string& out, JsonElement value, const JsonPath& path);
Guid ReadGuid(JsonElement value, const JsonPath& path);
Version ReadVersion(JsonElement value, const JsonPath& path);
Vector3F ReadVector3F(JsonElement value, const JsonPath& path);
Vector4F ReadVector4F(JsonElement value, const JsonPath& path);
// A place on the earth: latitude within ±90 and longitude within ±180 degrees.
Location ReadLocation(JsonElement value, const JsonPath& path);
// The same members without the ranges (a 0.3 block's "locationOffset", whose meaning is open).
Location ReadLocationOffset(JsonElement value, const JsonPath& path);
// A transform, or nullopt for JSON null.
std::optional<Transform> ReadNullableTransform(JsonElement value, const JsonPath& path);
// A free-form value or object (member order kept; a repeated key keeps its first place and last value).
JsonValue ReadJsonValue(JsonElement value);
JsonObject ReadJsonObject(JsonObjectView object);
void ReadJsonObjectInto(JsonObject& out, JsonObjectView object);

// The string value of the last "type" key of an object; nullopt when there is none (or it is null).
// `isString` tells whether a present value was a string (its text is then returned).
std::optional<std::string_view> FindKind(JsonObjectView object, bool& isString);

// An optional field: empty for JSON null, else the value read by `read`.
template <class T, class ReadFn> Optional<T> ReadOptional(JsonElement value, const JsonPath& path, ReadFn read) {
    if (IsNull(value)) return Optional<T>::CreateNone();
    return Optional<T>::CreateSome(read(value, path));
}

// One element of a list read in place: by `readInto(item, element, path)` into a new last item, or,
// when `readInto` takes the list itself, by `readInto(items, element, path)`, which appends it (a
// reader that picks the kind of a variant item first and builds only that one).
template <class T, class ReadIntoFn>
void ReadItemInto(std::vector<T>& items, JsonElement element, const JsonPath& path, ReadIntoFn& readInto) {
    if constexpr (std::is_invocable_v<ReadIntoFn&, std::vector<T>&, JsonElement, const JsonPath&>) {
        readInto(items, element, path);
    } else {
        readInto(items.emplace_back(), element, path);
    }
}

// A list read in place: empty for JSON null, else each element read by ReadItemInto, so that large
// records are built where they stay.
template <class T, class ReadIntoFn>
void ReadListInto(std::vector<T>& items, JsonElement value, const JsonPath& path, ReadIntoFn readInto) {
    items.clear();
    if (IsNull(value)) return;
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS) FailValue(path, "a list");
    items.reserve(array.size());
    std::size_t index = 0;
    for (JsonElement item : array) {
        const JsonPath itemPath = path.Index(index++);
        ReadItemInto(items, item, itemPath, readInto);
    }
}

// A list: empty for JSON null, else every element read by `read` with its index in the path.
template <class T, class ReadFn> std::vector<T> ReadList(JsonElement value, const JsonPath& path, ReadFn read) {
    std::vector<T> items;
    ReadListInto(items, value, path,
                 [&](T& item, JsonElement element, const JsonPath& itemPath) { item = read(element, itemPath); });
    return items;
}

}  // namespace Tessel::Vela::Tva::Detail
