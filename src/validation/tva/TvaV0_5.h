// Annotation documents of version 0.5, the current one (namespace Tessel::Vela::Tva::v0_5).
//
// A document lists the blocks of the map and its annotations. An annotation is a Node (a cube or point
// placed relative to a block or to a geographic location), a Relationship (an ordered list of member
// annotation ids, such as a navigation route between its first two members), or, when the document gives
// it no "type", a plain Annotation of neither kind that loaders skip. The list holds them as
// AnyAnnotation values; std::get_if<Node>(&entry) picks the nodes, AnnotationOf(entry) the shared part.
//
// Field names are the JSON keys; the encoder writes them in declaration order (for nodes and
// relationships the kind's own keys first, then the shared ones). Optional fields are left out of the
// written object when empty. In memory a Node holds its full `transform` beside the stored partial
// `storedTransform` (written as "transform"); the decoder runs LoadTransform, the encoder StoreTransform.
// Plain values; no thread affinity.
#pragma once

#include "primitives/Optional.h"
#include "validation/tva/ITva.h"
#include "validation/tva/JsonValue.h"
#include "validation/tva/TvaError.h"
#include "validation/tva/TvaNumberWriter.h"
#include "validation/tva/TvaRecords.h"

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Tessel::Vela::Tva::v0_5 {

using Tessel::Vela::Tva::BlockParent;  // "type": "block"
using Tessel::Vela::Tva::WorldParent;  // "type": "world"
// What a node's transform is relative to; std::monostate when the document has no parent (null).
using Parent = std::variant<std::monostate, BlockParent, WorldParent>;

struct Block {
    Guid id;
    std::string timestamp;
    Optional<Location> location;         // geographic position of the block
    std::optional<Transform> transform;  // pose of the block in the map's frame
    bool keepTransform = false;          // place by "transform" even when there is a location
    friend bool operator==(const Block&, const Block&) = default;
};

// The stored form of a node's pose: a point keeps its position only.
struct PartialTransform {
    Vector3F position;
    Optional<Vector4F> rotation;
    Optional<Vector3F> scale;
    friend bool operator==(const PartialTransform&, const PartialTransform&) = default;
};

namespace PropertyDetail {
template <class T> Optional<T> FromJson(const JsonValue& value, std::string_view key);
template <class T> JsonValue ToJson(const T& value);
}  // namespace PropertyDetail

// The part shared by every annotation kind, and the accessors over its free "properties" object.
class Annotation : public IAnnotation {
public:
    Guid id;
    std::string timestamp;
    Optional<std::string> featureType;  // feature category chosen in the authoring tool
    Optional<JsonObject> properties;    // free key-value properties, in stored order

    Guid GetID() const override { return id; }

    // The property `key` converted to T (bool, std::string, a number type, or JsonValue); empty when there
    // are no properties, the key is absent or its value is null. Raises TvaError when the value is of
    // another kind ("Property \"name\" is not a string").
    template <class T> Optional<T> GetProperty(std::string_view key) const {
        if (properties.OnNone()) return Optional<T>::CreateNone();
        const JsonValue* value = properties.Value().Find(key);
        if (value == nullptr) return Optional<T>::CreateNone();
        return PropertyDetail::FromJson<T>(*value, key);
    }

    // Empty `value`: removes the key, and the whole properties object when it becomes empty. Present
    // `value`: adds the key (creating the properties object when there is none); the key must not be
    // present yet, else TvaError "Property \"key\" is already set". To replace a value, use the named
    // accessors below or set the key empty first.
    template <class T> void SetProperty(std::string_view key, const Optional<T>& value) {
        if (value.OnNone()) {
            RemoveProperty(key);
            return;
        }
        AddProperty(key, PropertyDetail::ToJson(value.Value()));
    }

    // The value's compact JSON text (a string keeps its quotes: "\"route\""); empty when there are no
    // properties or the key is absent.
    Optional<std::string> GetPropertyString(std::string_view key) const;

    // "name": the display name. Setting replaces the value in place; empty removes it.
    Optional<std::string> Name() const { return GetProperty<std::string>("name"); }
    void SetName(const Optional<std::string>& name) { ReplaceProperty("name", name); }

    friend bool operator==(const Annotation&, const Annotation&) = default;

protected:
    // Present: sets the key's value in place, or appends it. Empty: removes it as SetProperty does.
    template <class T> void ReplaceProperty(std::string_view key, const Optional<T>& value) {
        if (value.OnNone()) {
            RemoveProperty(key);
            return;
        }
        if (properties.OnNone()) properties = Optional<JsonObject>::CreateSome(JsonObject());
        properties.Value().Set(key, PropertyDetail::ToJson(value.Value()));
    }

private:
    void RemoveProperty(std::string_view key);
    void AddProperty(std::string_view key, JsonValue value);
};

// "type": "node".
class Node : public Annotation {
public:
    std::string geometry;  // "cube" or "point"
    Parent parent;
    PartialTransform storedTransform;  // written as "transform"
    Transform transform;               // the full pose; never written under its own name

    // Before encoding: the stored transform takes the position only for "point", position, rotation and
    // scale for "cube"; any other geometry raises TvaError "unknown geometry".
    void StoreTransform();
    // After decoding: the full transform takes the stored position, the stored rotation or (0, 0, 0, 1),
    // and the stored scale or (1, 1, 1).
    void LoadTransform();

    friend bool operator==(const Node&, const Node&) = default;
};

// "type": "relationship".
class Relationship : public Annotation {
public:
    std::vector<Guid> members;  // ids of the member annotations, in order

    // "isDirected": the route's direction; true when absent.
    bool IsDirected() const { return GetProperty<bool>("isDirected").ValueOrDefault(true); }
    void SetIsDirected(bool directed) { ReplaceProperty("isDirected", Optional<bool>::CreateSome(directed)); }
    // "category": "route" for a navigation route between the first two members, "network" for the
    // relationship that groups a navigation network.
    Optional<std::string> Category() const { return GetProperty<std::string>("category"); }
    void SetCategory(const Optional<std::string>& category) { ReplaceProperty("category", category); }

    friend bool operator==(const Relationship&, const Relationship&) = default;
};

// One entry of the annotation list: a plain annotation (no "type"), a node or a relationship.
using AnyAnnotation = std::variant<Annotation, Node, Relationship>;

// The shared part of an entry.
inline const Annotation& AnnotationOf(const AnyAnnotation& entry) {
    return std::visit([](const auto& annotation) -> const Annotation& { return annotation; }, entry);
}
inline Annotation& AnnotationOf(AnyAnnotation& entry) {
    return std::visit([](auto& annotation) -> Annotation& { return annotation; }, entry);
}

class Tva : public ITva {
public:
    Version version{0, 5};
    std::string generatedBy;                        // name and version of the writing tool
    Optional<std::vector<std::string>> extensions;  // "provider:name#version" of each extension in use
    std::vector<Block> blocks;
    std::vector<AnyAnnotation> annotations;

    Version GetVersion() const override { return version; }
    std::vector<const IAnnotation*> GetAnnotations() const override {
        std::vector<const IAnnotation*> result;
        result.reserve(annotations.size());
        for (const auto& entry : annotations) result.push_back(&AnnotationOf(entry));
        return result;
    }
    friend bool operator==(const Tva&, const Tva&) = default;
};

namespace PropertyDetail {

[[noreturn]] void FailKind(std::string_view key, std::string_view expected);
// The double whose shortest text is the float's shortest text, so that 0.1f is written as 0.1.
double WidenFloat(float value);

template <class T> Optional<T> FromJson(const JsonValue& value, std::string_view key) {
    if (value.IsNull()) return Optional<T>::CreateNone();
    if constexpr (std::is_same_v<T, JsonValue>) {
        return Optional<T>::CreateSome(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (const bool* b = value.AsBool()) return Optional<T>::CreateSome(*b);
        FailKind(key, "a truth value");
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (const std::string* s = value.AsString()) return Optional<T>::CreateSome(*s);
        FailKind(key, "a string");
    } else if constexpr (std::is_floating_point_v<T>) {
        double number = 0;
        if (!value.ToDouble(number)) FailKind(key, "a number");
        if constexpr (std::is_same_v<T, float>)
            return Optional<T>::CreateSome(NarrowToFloat(number));
        else
            return Optional<T>::CreateSome(static_cast<T>(number));
    } else if constexpr (std::is_integral_v<T>) {
        if (const auto* i = value.AsInteger()) {
            if (std::in_range<T>(*i)) return Optional<T>::CreateSome(static_cast<T>(*i));
        } else if (const auto* u = value.AsUnsigned()) {
            if (std::in_range<T>(*u)) return Optional<T>::CreateSome(static_cast<T>(*u));
        } else if (const auto* d = value.AsDouble()) {
            // A whole double inside T's range: [min, 2^digits).
            const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
            if (std::trunc(*d) == *d && *d >= static_cast<double>(std::numeric_limits<T>::min()) && *d < upper) {
                return Optional<T>::CreateSome(static_cast<T>(*d));
            }
        }
        FailKind(key, "a whole number in range");
    } else {
        static_assert(sizeof(T) == 0, "property values are bool, std::string, numbers or JsonValue");
    }
}

template <class T> JsonValue ToJson(const T& value) {
    if constexpr (std::is_same_v<T, JsonValue>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return JsonValue(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return JsonValue(std::string(std::string_view(value)));
    } else if constexpr (std::is_same_v<T, float>) {
        return JsonValue(WidenFloat(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        return JsonValue(static_cast<double>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return JsonValue(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return JsonValue(static_cast<std::uint64_t>(value));
    } else {
        static_assert(sizeof(T) == 0, "property values are bool, std::string, numbers or JsonValue");
    }
}

}  // namespace PropertyDetail

}  // namespace Tessel::Vela::Tva::v0_5
