/*
 * Implements the non-template half of the annotation model: property access by key, the two-way
 * copy between a node's full and stored pose, and two helpers behind the typed property templates.
 * Removing the last property drops the whole object, and adding one creates it on demand.
 */
#include "validation/tva/TvaV0_5.h"

#include "validation/tva/TvaNumberWriter.h"
#include "validation/tva/TvaStringWriter.h"

#include <charconv>
#include <cmath>

namespace Tessel::Vela::Tva::v0_5 {

Optional<std::string> Annotation::GetPropertyString(std::string_view key) const {
    if (properties.OnNone()) return Optional<std::string>::CreateNone();
    const JsonValue* value = properties.Value().Find(key);
    if (value == nullptr) return Optional<std::string>::CreateNone();
    // The value is serialised whatever its kind, so a JSON null yields the text null here, while
    // GetProperty reports it as empty.
    return Optional<std::string>::CreateSome(value->ToJson());
}

void Annotation::RemoveProperty(std::string_view key) {
    if (properties.OnNone()) return;
    properties.Value().Remove(key);
    if (properties.Value().Empty()) properties = Optional<JsonObject>::CreateNone();
}

void Annotation::AddProperty(std::string_view key, JsonValue value) {
    if (properties.OnNone()) properties = Optional<JsonObject>::CreateSome(JsonObject());
    // A properties object created just above holds no key, so this throw leaves existing
    // properties unchanged.
    if (properties.Value().Contains(key)) throw TvaError("Property " + QuotedString(key) + " is already set");
    properties.Value().Add(std::string(key), std::move(value));
}

void Node::StoreTransform() {
    // A point loses its rotation and scale here, so a later LoadTransform gives it (0, 0, 0, 1)
    // and (1, 1, 1).
    if (geometry == "point") {
        storedTransform =
            PartialTransform{transform.position, Optional<Vector4F>::CreateNone(), Optional<Vector3F>::CreateNone()};
    } else if (geometry == "cube") {
        storedTransform = PartialTransform{transform.position, Optional<Vector4F>::CreateSome(transform.rotation),
                                           Optional<Vector3F>::CreateSome(transform.scale)};
    } else {
        throw TvaError("unknown geometry");
    }
}

void Node::LoadTransform() {
    transform.position = storedTransform.position;
    transform.rotation = storedTransform.rotation.ValueOrDefault(Vector4F{0, 0, 0, 1});
    transform.scale = storedTransform.scale.ValueOrDefault(Vector3F{1, 1, 1});
}

namespace PropertyDetail {

void FailKind(std::string_view key, std::string_view expected) {
    throw TvaError("Property " + QuotedString(key) + " is not " + std::string(expected));
}

double WidenFloat(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char text[32];
    // Goes through the shortest decimal text: a direct cast of 0.1f would give
    // 0.10000000149011612, while parsing "0.1" gives the double that prints as 0.1.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    double widened = 0;
    std::from_chars(text, end, widened);
    return widened;
}

}  // namespace PropertyDetail

}  // namespace Tessel::Vela::Tva::v0_5
