#include "validation/tva/TvaDecoder.h"

#include "validation/tva/detail/AnnotationSpans.h"

#include "validation/tva/TvaError.h"
#include "validation/tva/TvaJsonReader.h"
#include "validation/tva/TvaStringWriter.h"
#include "validation/tva/TvaV0_3.h"
#include "validation/tva/TvaV0_4.h"
#include "validation/tva/TvaV0_5.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tessel::Vela::Tva {
namespace {

using namespace Detail;

// ---- shared parents (0.3 and 0.5) ----

// ---- kinds named by "type" ----

// The kind named by the object's first key when that is "type" with a string value (the usual layout).
std::optional<std::string_view> LeadingKind(JsonObjectView object) {
    const auto begin = object.begin();
    if (begin == object.end() || !TextIs(begin.key(), "type")) return std::nullopt;
    std::string_view kind;
    if (begin.value().get_string().get(kind) != simdjson::SUCCESS) return std::nullopt;
    return kind;
}

// Whether a key met while reading the fields of an object whose kind came from its first key is a
// further "type", which may name another kind (the last one counts).
bool IsFurtherType(std::string_view key, bool typeFirst, bool& first) {
    const bool further = typeFirst && !first && TextIs(key, "type");
    first = false;
    return further;
}

enum class KindRead {
    Read,     // read as the kind named
    None,     // no "type", or null
    Unknown,  // a "type" that is no string or names no kind known
};

// Reads an object whose kind its last "type" names, by `readAs(kind, typeFirst)`: true when it read
// the object as that kind; false, keeping nothing, for a kind it does not know and, with `typeFirst`,
// when it meets a further "type" (IsFurtherType). The usual layout, "type" first and once, is read in
// one pass; any other the careful way, the kind found first. A fault in the one pass stands unless a
// later "type" names another kind: the careful way reads the same fields in the same order.
template <class ReadAsFn> KindRead ReadByKind(JsonObjectView object, ReadAsFn readAs) {
    bool isString = false;
    if (const std::optional<std::string_view> leading = LeadingKind(object)) {
        try {
            if (readAs(*leading, true)) return KindRead::Read;
        } catch (const TvaError&) {
            const auto kind = FindKind(object, isString);
            if (isString && *kind == *leading) throw;
        }
    }
    const auto kind = FindKind(object, isString);
    if (!kind) return KindRead::None;
    return isString && readAs(*kind, false) ? KindRead::Read : KindRead::Unknown;
}

// ---- shared parents (0.3 and 0.5) ----

template <class Parent> bool ReadBlockOrWorldParentAs(Parent& parent, std::string_view kind, JsonObjectView object,
                                                      const JsonPath& path, bool typeFirst) {
    bool first = true;
    if (TextIs(kind, "block")) {
        BlockParent block;
        for (auto [key, item] : object) {
            if (IsFurtherType(key, typeFirst, first)) return false;
            if (TextIs(key, "id"))
                block.id = ReadGuid(item, path.Key("id"));
            else if (TextIs(key, "timestamp"))
                ReadStringInto(block.timestamp, item, path.Key("timestamp"));
        }
        parent = std::move(block);
        return true;
    }
    if (TextIs(kind, "world")) {
        WorldParent world;
        for (auto [key, item] : object) {
            if (IsFurtherType(key, typeFirst, first)) return false;
            if (TextIs(key, "location")) world.location = ReadLocation(item, path.Key("location"));
        }
        parent = world;
        return true;
    }
    return false;
}

template <class Parent> Parent ReadBlockOrWorldParent(JsonElement value, const JsonPath& path) {
    Parent parent;
    if (IsNull(value)) return parent;
    const JsonObjectView object = ReadObject(value, path);
    const auto readAs = [&](std::string_view kind, bool typeFirst) {
        return ReadBlockOrWorldParentAs(parent, kind, object, path, typeFirst);
    };
    if (ReadByKind(object, readAs) != KindRead::Read) throw TvaError("Unsupported parent type");
    return parent;
}

Optional<Location> ReadOptionalLocation(JsonElement value, const JsonPath& path) {
    return ReadOptional<Location>(value, path, ReadLocation);
}

// ---- 0.3 ----

v0_3::Block ReadBlockV0_3(JsonElement value, const JsonPath& path) {
    v0_3::Block block;
    for (auto [key, item] : ReadObject(value, path)) {
        if (TextIs(key, "id"))
            block.id = ReadGuid(item, path.Key("id"));
        else if (TextIs(key, "timestamp"))
            ReadStringInto(block.timestamp, item, path.Key("timestamp"));
        else if (TextIs(key, "location"))
            block.location = ReadOptionalLocation(item, path.Key("location"));
        else if (TextIs(key, "locationOffset")) {
            block.locationOffset = ReadOptional<Location>(item, path.Key("locationOffset"), ReadLocationOffset);
        }
    }
    return block;
}

// The fields 0.3 and 0.4 annotations share; the parent is read by `readParent`.
template <class AnnotationT, class ReadParentFn>
void ReadBoxAnnotation(AnnotationT& annotation, JsonElement value, const JsonPath& path, ReadParentFn readParent) {
    for (auto [key, item] : ReadObject(value, path)) {
        if (TextIs(key, "id"))
            annotation.id = ReadGuid(item, path.Key("id"));
        else if (TextIs(key, "name"))
            ReadStringInto(annotation.name, item, path.Key("name"));
        else if (TextIs(key, "timestamp"))
            ReadStringInto(annotation.timestamp, item, path.Key("timestamp"));
        else if (TextIs(key, "geometry"))
            ReadStringInto(annotation.geometry, item, path.Key("geometry"));
        else if (TextIs(key, "parent"))
            annotation.parent = readParent(item, path.Key("parent"));
        else if (TextIs(key, "transform"))
            annotation.transform = ReadNullableTransform(item, path.Key("transform"));
    }
}

void ReadAnnotationV0_3(v0_3::Annotation& annotation, JsonElement value, const JsonPath& path) {
    ReadBoxAnnotation(annotation, value, path, ReadBlockOrWorldParent<v0_3::Parent>);
}

std::unique_ptr<ITva> ReadTvaV0_3(JsonObjectView root, const JsonPath& path) {
    auto tva = std::make_unique<v0_3::Tva>();
    for (auto [key, item] : root) {
        if (TextIs(key, "version"))
            tva->version = ReadVersion(item, path.Key("version"));
        else if (TextIs(key, "blocks"))
            tva->blocks = ReadList<v0_3::Block>(item, path.Key("blocks"), ReadBlockV0_3);
        else if (TextIs(key, "annotations")) {
            ReadListInto(tva->annotations, item, path.Key("annotations"), ReadAnnotationV0_3);
        }
    }
    return tva;
}

// ---- 0.4 ----

v0_4::Parent ReadParentV0_4(JsonElement value, const JsonPath& path) {
    if (IsNull(value)) return v0_4::Parent();
    const JsonObjectView object = ReadObject(value, path);
    bool isString = false;
    const auto kind = FindKind(object, isString);
    if (kind && isString && TextIs(*kind, "map")) {
        v0_4::MapParent parent;
        for (auto [key, item] : object) {
            if (TextIs(key, "id"))
                parent.id = ReadGuid(item, path.Key("id"));
            else if (TextIs(key, "timestamp"))
                ReadStringInto(parent.timestamp, item, path.Key("timestamp"));
        }
        return parent;
    }
    if (kind && isString && TextIs(*kind, "world")) {
        v0_4::WorldParent parent;
        for (auto [key, item] : object) {
            if (TextIs(key, "location")) parent.location = ReadLocation(item, path.Key("location"));
        }
        return parent;
    }
    throw TvaError("Unsupported parent type");
}

void ReadAnnotationV0_4(v0_4::Annotation& annotation, JsonElement value, const JsonPath& path) {
    ReadBoxAnnotation(annotation, value, path, ReadParentV0_4);
}

std::unique_ptr<ITva> ReadTvaV0_4(JsonObjectView root, const JsonPath& path) {
    auto tva = std::make_unique<v0_4::Tva>();
    for (auto [key, item] : root) {
        if (TextIs(key, "version"))
            tva->version = ReadVersion(item, path.Key("version"));
        else if (TextIs(key, "annotations")) {
            ReadListInto(tva->annotations, item, path.Key("annotations"), ReadAnnotationV0_4);
        }
    }
    return tva;
}

// ---- 0.5 ----

v0_5::Block ReadBlockV0_5(JsonElement value, const JsonPath& path) {
    v0_5::Block block;
    for (auto [key, item] : ReadObject(value, path)) {
        if (TextIs(key, "id"))
            block.id = ReadGuid(item, path.Key("id"));
        else if (TextIs(key, "timestamp"))
            ReadStringInto(block.timestamp, item, path.Key("timestamp"));
        else if (TextIs(key, "location"))
            block.location = ReadOptionalLocation(item, path.Key("location"));
        else if (TextIs(key, "transform"))
            block.transform = ReadNullableTransform(item, path.Key("transform"));
        else if (TextIs(key, "keepTransform"))
            block.keepTransform = ReadBool(item, path.Key("keepTransform"));
    }
    return block;
}

// An optional field read in place: empty for JSON null, else the value read by `read`.
template <class T, class ReadFn>
void ReadOptionalInto(Optional<T>& field, JsonElement value, const JsonPath& path, ReadFn read) {
    if (IsNull(value)) {
        field = Optional<T>::CreateNone();
        return;
    }
    field.Some = read(value, path);
    field.Tag = OptionalTag::Some;
}

// A node's stored transform; JSON null leaves the defaults (position at the origin, no rotation or
// scale). Read into the node's field, not built aside and copied in (a copy that waits for the stores
// of its parts).
void ReadPartialTransformInto(v0_5::PartialTransform& transform, JsonElement value, const JsonPath& path) {
    transform = v0_5::PartialTransform();
    if (IsNull(value)) return;
    for (auto [key, item] : ReadObject(value, path)) {
        if (TextIs(key, "position"))
            transform.position = ReadVector3F(item, path.Key("position"));
        else if (TextIs(key, "rotation"))
            ReadOptionalInto(transform.rotation, item, path.Key("rotation"), ReadVector4F);
        else if (TextIs(key, "scale"))
            ReadOptionalInto(transform.scale, item, path.Key("scale"), ReadVector3F);
    }
}

void ReadPropertiesInto(Optional<JsonObject>& properties, JsonElement value, const JsonPath& path) {
    if (IsNull(value)) {
        properties = Optional<JsonObject>::CreateNone();
        return;
    }
    ReadJsonObjectInto(properties.Some, ReadObject(value, path));
    properties.Tag = OptionalTag::Some;
}

void ReadOptionalStringInto(Optional<std::string>& text, JsonElement value, const JsonPath& path) {
    if (IsNull(value)) {
        text = Optional<std::string>::CreateNone();
        return;
    }
    ReadStringInto(text.Some, value, path);
    text.Tag = OptionalTag::Some;
}

// Sets a field of the part every 0.5 annotation shares; false when `key` is not one of them.
bool ReadSharedField(v0_5::Annotation& annotation, std::string_view key, JsonElement item, const JsonPath& path) {
    if (TextIs(key, "id"))
        annotation.id = ReadGuid(item, path.Key("id"));
    else if (TextIs(key, "timestamp"))
        ReadStringInto(annotation.timestamp, item, path.Key("timestamp"));
    else if (TextIs(key, "featureType"))
        ReadOptionalStringInto(annotation.featureType, item, path.Key("featureType"));
    else if (TextIs(key, "properties"))
        ReadPropertiesInto(annotation.properties, item, path.Key("properties"));
    else
        return false;
    return true;
}

// The fields of a node or relationship, in the order of the object. With `typeFirst` (the kind was
// taken from the first key), another "type" key stops the reading and false is returned: the kind is
// then the last one's, as FindKind finds it.
template <class Kind, class ReadOwnFieldFn> bool ReadKindFields(Kind& annotation, JsonObjectView object,
                                                                const JsonPath& path, bool typeFirst,
                                                                ReadOwnFieldFn readOwnField) {
    bool first = true;
    for (auto [key, item] : object) {
        if (IsFurtherType(key, typeFirst, first)) return false;
        if (!ReadSharedField(annotation, key, item, path)) readOwnField(annotation, key, item);
    }
    return true;
}

void ReadNodeField(v0_5::Node& node, std::string_view key, JsonElement item, const JsonPath& path) {
    if (TextIs(key, "geometry"))
        ReadStringInto(node.geometry, item, path.Key("geometry"));
    else if (TextIs(key, "parent"))
        node.parent = ReadBlockOrWorldParent<v0_5::Parent>(item, path.Key("parent"));
    else if (TextIs(key, "transform"))
        ReadPartialTransformInto(node.storedTransform, item, path.Key("transform"));
}

void ReadRelationshipField(v0_5::Relationship& relationship, std::string_view key, JsonElement item,
                           const JsonPath& path) {
    if (TextIs(key, "members")) relationship.members = ReadList<Guid>(item, path.Key("members"), ReadGuid);
}

// Appends a node or relationship when `kind` names one; false (nothing appended) for other kinds, and
// with `typeFirst` when a later "type" key is found (see ReadKindFields).
bool AppendKind(std::vector<v0_5::AnyAnnotation>& entries, std::string_view kind, JsonObjectView object,
                const JsonPath& path, bool typeFirst) {
    const auto readNodeField = [&](v0_5::Node& node, std::string_view key, JsonElement item) {
        ReadNodeField(node, key, item, path);
    };
    const auto readRelationshipField = [&](v0_5::Relationship& relationship, std::string_view key, JsonElement item) {
        ReadRelationshipField(relationship, key, item, path);
    };
    if (TextIs(kind, "node")) {
        auto& node = std::get<v0_5::Node>(entries.emplace_back(std::in_place_type<v0_5::Node>));
        if (!ReadKindFields(node, object, path, typeFirst, readNodeField)) return false;
        node.LoadTransform();
        return true;
    }
    if (TextIs(kind, "relationship")) {
        auto& relationship = std::get<v0_5::Relationship>(entries.emplace_back(std::in_place_type<v0_5::Relationship>));
        return ReadKindFields(relationship, object, path, typeFirst, readRelationshipField);
    }
    return false;
}

// Appends the annotation to `entries` as the kind its "type" names (ReadByKind), built where it stays.
void ReadAnnotationV0_5(std::vector<v0_5::AnyAnnotation>& entries, JsonElement value, const JsonPath& path) {
    const JsonObjectView object = ReadObject(value, path);
    const std::size_t before = entries.size();
    const auto readAs = [&](std::string_view kind, bool typeFirst) {
        try {
            if (AppendKind(entries, kind, object, path, typeFirst)) return true;
        } catch (const TvaError&) {
            entries.resize(before);
            throw;
        }
        entries.resize(before);
        return false;
    };
    switch (ReadByKind(object, readAs)) {
    case KindRead::Read: return;
    case KindRead::Unknown: throw TvaError("Unsupported annotation type");
    case KindRead::None: break;
    }
    auto& annotation = std::get<v0_5::Annotation>(entries.emplace_back(std::in_place_type<v0_5::Annotation>));
    for (auto [key, item] : object) ReadSharedField(annotation, key, item, path);
}

std::string ReadExtension(JsonElement value, const JsonPath& path) { return ReadString(value, path); }

std::unique_ptr<ITva> ReadTvaV0_5(JsonObjectView root, const JsonPath& path) {
    auto tva = std::make_unique<v0_5::Tva>();
    for (auto [key, item] : root) {
        if (TextIs(key, "version"))
            tva->version = ReadVersion(item, path.Key("version"));
        else if (TextIs(key, "generatedBy"))
            ReadStringInto(tva->generatedBy, item, path.Key("generatedBy"));
        else if (TextIs(key, "extensions")) {
            tva->extensions = ReadOptional<std::vector<std::string>>(
                item, path.Key("extensions"), [](JsonElement list, const JsonPath& listPath) {
                    return ReadList<std::string>(list, listPath, ReadExtension);
                });
        } else if (TextIs(key, "blocks"))
            tva->blocks = ReadList<v0_5::Block>(item, path.Key("blocks"), ReadBlockV0_5);
        else if (TextIs(key, "annotations")) {
            ReadListInto(tva->annotations, item, path.Key("annotations"), ReadAnnotationV0_5);
        }
    }
    return tva;
}

// ---- document ----

// The version text in an error message: quoted and escaped, and cut short when it is long.
std::string QuoteForMessage(std::string_view text) {
    constexpr std::size_t limit = 64;
    // A text of 64 bytes is quoted whole; one of 65 shows its first 64 bytes in quotes, followed
    // by three dots outside them.
    if (text.size() <= limit) return QuotedString(text);
    return QuotedString(text.substr(0, limit)) + "...";
}

Version ReadDocumentVersion(JsonObjectView root) {
    std::optional<JsonElement> versionValue;
    for (auto [key, item] : root) {
        if (TextIs(key, "version")) versionValue = item;
    }
    if (!versionValue || IsNull(*versionValue)) throw TvaError("Invalid document: it has no \"version\"");
    std::string_view text;
    if (versionValue->get_string().get(text) != simdjson::SUCCESS) {
        throw TvaError("Invalid document: \"version\" is not a string");
    }
    const Optional<Version> version = Version::ParseLenient(text);
    if (version.OnNone()) throw TvaError("Invalid document: the version " + QuoteForMessage(text) + " does not parse");
    return version.Value();
}

// ---- a batch of annotations at a time ----

// Reads the items into `annotations`, a batch at a time (a parser sized to the largest batch, so the
// memory beyond the text is that of one batch and the records made so far).
template <class Annotation, class ReadFn>
void ReadItemsApart(const AnnotationSpans& spans, std::vector<Annotation>& annotations, ReadFn read) {
    const JsonPath root;  // paths hold their parent by address
    const JsonPath path = root.Key("annotations");
    simdjson::dom::parser parser;
    // A batch's array stands for the annotations array, one level below the document object.
    constexpr std::size_t batchDepth = TvaDecoder::MaxDepth + 1 - 1;
    std::string batchText;
    annotations.clear();
    annotations.reserve(spans.commas + 1);
    std::size_t index = 0;
    for (const std::string_view batch : spans.batches) {
        batchText.clear();
        batchText.append(1, '[').append(batch).append(1, ']');
        const std::size_t size = batchText.size();
        batchText.append(simdjson::SIMDJSON_PADDING, ' ');
        // Batches run a little past the batch size; room for twice as much spares a new allocation for
        // each batch that is the longest yet.
        if (size > parser.capacity() &&
            parser.allocate(2 * std::max(size, TvaDecoder::BatchBytes), batchDepth) != simdjson::SUCCESS) {
            throw TvaError("Invalid JSON: the document is too large");
        }
        simdjson::dom::element element;
        auto error = parser.parse(batchText.data(), size, false).get(element);
        simdjson::dom::array items;
        if (error == simdjson::SUCCESS) error = element.get_array().get(items);
        // A batch without an item stands between two commas, or after the last one.
        if (error == simdjson::SUCCESS && items.size() == 0 && spans.batches.size() > 1) error = simdjson::TAPE_ERROR;
        if (error != simdjson::SUCCESS) throw TvaError(std::string("Invalid JSON: ") + simdjson::error_message(error));
        for (JsonElement item : items) {
            const JsonPath itemPath = path.Index(index++);
            ReadItemInto(annotations, item, itemPath, read);
        }
    }
}

template <class TvaT, class ReadFn> void ReadAnnotationsApart(ITva& tva, const AnnotationSpans& spans, ReadFn read) {
    auto* typed = dynamic_cast<TvaT*>(&tva);
    // The caller picks TvaT from the record's own version, so a mismatch is a fault in the
    // program, not in the document, and is not reported as a TvaError.
    if (typed == nullptr) throw std::logic_error("annotation document of an unexpected record type");
    ReadItemsApart(spans, typed->annotations, read);
}

// Declared ahead because DecodeApart runs it on the shortened document.
std::unique_ptr<ITva> DecodeWhole(std::string_view text);

// The document without its annotations first (their array read as empty), then each annotation.
std::unique_ptr<ITva> DecodeApart(std::string_view text, const AnnotationSpans& spans) {
    std::string rest;
    // The array is replaced by two characters. For a 38-byte text with the array from 31 to 37,
    // that is 38 - 6 + 2 = 34 bytes.
    rest.reserve(text.size() - (spans.arrayEnd - spans.arrayBegin) + 2);
    rest.append(text.substr(0, spans.arrayBegin)).append("[]").append(text.substr(spans.arrayEnd));
    std::unique_ptr<ITva> tva = DecodeWhole(rest);
    // DecodeWhole has thrown for versions other than 0.3, 0.4 and 0.5, so the default case stands
    // for 0.5. A new version needs a case here as well as in DecodeWhole.
    switch (tva->GetVersion().Minor) {
    case 3: ReadAnnotationsApart<v0_3::Tva>(*tva, spans, ReadAnnotationV0_3); break;
    case 4: ReadAnnotationsApart<v0_4::Tva>(*tva, spans, ReadAnnotationV0_4); break;
    default: ReadAnnotationsApart<v0_5::Tva>(*tva, spans, ReadAnnotationV0_5); break;
    }
    return tva;
}

std::unique_ptr<ITva> DecodeWhole(std::string_view text) {
    // The tree belongs to this local parser and is gone on return, so the records must not keep
    // views into it.
    simdjson::dom::parser parser;
    // simdjson refuses documents that reach its depth limit, so the limit is one above the deepest
    // nesting accepted.
    if (parser.allocate(text.size(), TvaDecoder::MaxDepth + 1) != simdjson::SUCCESS) {
        throw TvaError("Invalid JSON: the document is too large");
    }
    simdjson::dom::element root;
    const auto error = parser.parse(text.data(), text.size(), true).get(root);
    if (error != simdjson::SUCCESS) throw TvaError(std::string("Invalid JSON: ") + simdjson::error_message(error));
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS) {
        throw TvaError("Invalid document: the top level is not an object");
    }

    // The version is found in a pass of its own before any record is built, so it may stand
    // anywhere in the document.
    const Version version = ReadDocumentVersion(object);
    const JsonPath path;
    if (version.Major == 0) {
        switch (version.Minor) {
        case 3: return ReadTvaV0_3(object, path);
        case 4: return ReadTvaV0_4(object, path);
        case 5: return ReadTvaV0_5(object, path);
        default: break;
        }
    }
    // Reached for a major other than 0, whatever its minor, and for an unknown minor under 0.
    throw TvaError("Unsupported version: " + version.ToString());
}

}  // namespace

std::unique_ptr<ITva> TvaDecoder::Decode(std::string_view text, std::size_t readApartFrom, std::size_t batchBytes) {
    // Also keeps the null pointer of an empty view away from the parser's copy.
    if (text.empty()) throw TvaError("Invalid JSON: the document is empty");
    if (text.size() >= readApartFrom) {
        if (const std::optional<AnnotationSpans> spans = FindAnnotationSpans(text, batchBytes))
            return DecodeApart(text, *spans);
    }
    return DecodeWhole(text);
}

std::unique_ptr<ITva> TvaDecoder::Decode(std::span<const std::uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Only this overload drops the three-byte mark. A file holding nothing else becomes an empty
    // text and is refused as such.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return Decode(text);
}

}  // namespace Tessel::Vela::Tva
