/*
 * Writes a record as compact JSON, appending every piece through TextOut to one string. Encode
 * picks the writer by record type and version together. Encoding can change the record it is
 * given: the 0.3 writer removes blocks that no annotation refers to, and the 0.5 writer has its
 * nodes store their transforms first. Create makes empty records, for 0.4 and 0.5 only.
 */
#include "validation/tva/TvaEncoder.h"

#include "validation/tva/TvaError.h"
#include "validation/tva/TvaNumberWriter.h"
#include "validation/tva/TvaStringWriter.h"
#include "validation/tva/TvaV0_3.h"
#include "validation/tva/TvaV0_4.h"
#include "validation/tva/TvaV0_5.h"

#include <unordered_set>

namespace Tessel::Vela::Tva {
namespace {

// Appends the pieces of compact JSON; keys are the writer's own ASCII literals and are not escaped.
class TextOut {
public:
    // Keeps a reference to the caller's string, which must outlive the writer. Encode may still
    // reserve space in that string after the writer is made.
    explicit TextOut(std::string& out) : out(out) {}

    void Raw(std::string_view text) { out.append(text); }
    void Char(char c) { out.push_back(c); }
    void String(std::string_view text) { AppendQuotedString(out, text); }
    void Float(float value) { AppendFloat(out, value); }
    void Double(double value) { AppendDouble(out, value); }
    void Bool(bool value) { out.append(value ? "true" : "false"); }
    // The quotes are added by hand, without the escaping that String does.
    void GuidValue(const Guid& guid) {
        out.push_back('"');
        guid.AppendTo(out);
        out.push_back('"');
    }

    void Vector3(const Vector3F& v) {
        Raw("{\"x\":");
        Float(v.x);
        Raw(",\"y\":");
        Float(v.y);
        Raw(",\"z\":");
        Float(v.z);
        Char('}');
    }
    void Vector4(const Vector4F& v) {
        Raw("{\"x\":");
        Float(v.x);
        Raw(",\"y\":");
        Float(v.y);
        Raw(",\"z\":");
        Float(v.z);
        Raw(",\"w\":");
        Float(v.w);
        Char('}');
    }
    void LocationValue(const Location& location) {
        Raw("{\"latitude\":");
        Double(location.latitude);
        Raw(",\"longitude\":");
        Double(location.longitude);
        Raw(",\"altitude\":");
        Double(location.altitude);
        Char('}');
    }
    // An empty transform is written as null with its key kept, whereas OptionalField drops the key
    // altogether.
    void TransformValue(const std::optional<Transform>& transform) {
        if (!transform) {
            Raw("null");
            return;
        }
        Raw("{\"position\":");
        Vector3(transform->position);
        Raw(",\"rotation\":");
        Vector4(transform->rotation);
        Raw(",\"scale\":");
        Vector3(transform->scale);
        Char('}');
    }
    void BlockParentValue(const BlockParent& parent) {
        Raw("{\"type\":\"block\",\"id\":");
        GuidValue(parent.id);
        Raw(",\"timestamp\":");
        String(parent.timestamp);
        Char('}');
    }
    void WorldParentValue(const WorldParent& parent) {
        Raw("{\"type\":\"world\",\"location\":");
        LocationValue(parent.location);
        Char('}');
    }
    // An optional field: `,"key":value` when present, nothing when empty.
    template <class T, class WriteFn>
    void OptionalField(std::string_view keyWithComma, const Optional<T>& value, WriteFn write) {
        // The key text brings its own leading comma, so an optional field can never be the first
        // in its object; some fixed field must be written before it.
        if (value.OnNone()) return;
        Raw(keyWithComma);
        write(value.Value());
    }
    // The comma goes before every item but the first, so no items give [] and three give [a,b,c].
    template <class T, class WriteFn> void List(const std::vector<T>& items, WriteFn write) {
        Char('[');
        bool first = true;
        for (const T& item : items) {
            if (!first) Char(',');
            first = false;
            write(item);
        }
        Char(']');
    }

    // Public so that a property object can append its JSON straight to the output.
    std::string& out;
};

// ---- 0.3 ----

void DropUnreferencedBlocks(v0_3::Tva& tva) {
    // First collects the ids used as block parents, then keeps the blocks whose id is among them,
    // in their old order. With blocks A, B and C and annotations on A and C, B goes. Blocks that
    // share a referenced id all stay, and with no block parents the list ends up empty.
    std::unordered_set<Guid> referenced;
    for (const auto& annotation : tva.annotations) {
        if (const auto* parent = std::get_if<BlockParent>(&annotation.parent)) referenced.insert(parent->id);
    }
    std::vector<v0_3::Block> kept;
    for (auto& block : tva.blocks) {
        if (referenced.contains(block.id)) kept.push_back(std::move(block));
    }
    // Replaces the old list, whose kept blocks have been moved from.
    tva.blocks = std::move(kept);
}

template <class AnnotationT, class WriteParentFn>
void WriteBoxAnnotation(TextOut& w, const AnnotationT& annotation, WriteParentFn writeParent) {
    // The counterpart of ReadBoxAnnotation: a key added to one needs adding to the other, or it is
    // lost when a document is read and written again.
    w.Raw("{\"id\":");
    w.GuidValue(annotation.id);
    w.Raw(",\"name\":");
    w.String(annotation.name);
    w.Raw(",\"timestamp\":");
    w.String(annotation.timestamp);
    w.Raw(",\"geometry\":");
    w.String(annotation.geometry);
    w.Raw(",\"parent\":");
    writeParent(annotation.parent);
    w.Raw(",\"transform\":");
    w.TransformValue(annotation.transform);
    w.Char('}');
}

void WriteV0_3(TextOut& w, v0_3::Tva& tva) {
    // Must come before the block list is written. The caller's record loses the blocks too, not
    // just the text.
    DropUnreferencedBlocks(tva);
    w.Raw("{\"version\":");
    w.String(tva.version.ToString());
    w.Raw(",\"blocks\":");
    w.List(tva.blocks, [&](const v0_3::Block& block) {
        w.Raw("{\"id\":");
        w.GuidValue(block.id);
        w.Raw(",\"timestamp\":");
        w.String(block.timestamp);
        w.OptionalField(",\"location\":", block.location, [&](const Location& l) { w.LocationValue(l); });
        w.OptionalField(",\"locationOffset\":", block.locationOffset, [&](const Location& l) { w.LocationValue(l); });
        w.Char('}');
    });
    w.Raw(",\"annotations\":");
    w.List(tva.annotations, [&](const v0_3::Annotation& annotation) {
        WriteBoxAnnotation(w, annotation, [&](const v0_3::Parent& parent) {
            if (const auto* block = std::get_if<BlockParent>(&parent))
                w.BlockParentValue(*block);
            else if (const auto* world = std::get_if<WorldParent>(&parent))
                w.WorldParentValue(*world);
            else
                w.Raw("null");
        });
    });
    w.Char('}');
}

// ---- 0.4 ----

void WriteV0_4(TextOut& w, const v0_4::Tva& tva) {
    // Nothing has to be prepared for this version, so the record is taken as const, unlike in the
    // other two writers.
    w.Raw("{\"version\":");
    w.String(tva.version.ToString());
    w.Raw(",\"annotations\":");
    w.List(tva.annotations, [&](const v0_4::Annotation& annotation) {
        WriteBoxAnnotation(w, annotation, [&](const v0_4::Parent& parent) {
            if (const auto* map = std::get_if<v0_4::MapParent>(&parent)) {
                w.Raw("{\"type\":\"map\",\"id\":");
                w.GuidValue(map->id);
                w.Raw(",\"timestamp\":");
                w.String(map->timestamp);
                w.Char('}');
            } else if (const auto* world = std::get_if<WorldParent>(&parent)) {
                w.WorldParentValue(*world);
            } else {
                w.Raw("null");
            }
        });
    });
    w.Char('}');
}

// ---- 0.5 ----

// The shared keys of an annotation, each preceded by a comma (they follow the kind's own keys), or,
// for a plain annotation with no kind, opening the object.
void WriteSharedFields(TextOut& w, const v0_5::Annotation& annotation, bool afterKindKeys) {
    // A node or relationship has already opened its object, so its id starts with a comma; a plain
    // annotation opens the object here.
    w.Raw(afterKindKeys ? ",\"id\":" : "{\"id\":");
    w.GuidValue(annotation.id);
    w.Raw(",\"timestamp\":");
    w.String(annotation.timestamp);
    w.OptionalField(",\"featureType\":", annotation.featureType, [&](const std::string& s) { w.String(s); });
    w.OptionalField(",\"properties\":", annotation.properties,
                    [&](const JsonObject& properties) { properties.AppendJson(w.out); });
    // Closes the object in both cases, so WriteNode and WriteRelationship must call this last and
    // write no closing brace themselves.
    w.Char('}');
}

void WriteNode(TextOut& w, const v0_5::Node& node) {
    w.Raw("{\"type\":\"node\",\"geometry\":");
    w.String(node.geometry);
    w.Raw(",\"parent\":");
    if (const auto* block = std::get_if<BlockParent>(&node.parent))
        w.BlockParentValue(*block);
    else if (const auto* world = std::get_if<WorldParent>(&node.parent))
        w.WorldParentValue(*world);
    else
        w.Raw("null");
    // The stored form is written, not the node's full transform, so it must be up to date by now;
    // WriteV0_5 sees to that.
    const v0_5::PartialTransform& stored = node.storedTransform;
    w.Raw(",\"transform\":{\"position\":");
    w.Vector3(stored.position);
    // An absent rotation or scale leaves its key out, and the decoder then leaves it absent again.
    // Position is always written.
    w.OptionalField(",\"rotation\":", stored.rotation, [&](const Vector4F& v) { w.Vector4(v); });
    w.OptionalField(",\"scale\":", stored.scale, [&](const Vector3F& v) { w.Vector3(v); });
    w.Char('}');
    WriteSharedFields(w, node, true);
}

void WriteRelationship(TextOut& w, const v0_5::Relationship& relationship) {
    w.Raw("{\"type\":\"relationship\",\"members\":");
    w.List(relationship.members, [&](const Guid& member) { w.GuidValue(member); });
    WriteSharedFields(w, relationship, true);
}

void WriteV0_5(TextOut& w, v0_5::Tva& tva) {
    // Done in a pass of its own because the list lambdas below see their entries as const and
    // could not update a node while writing it.
    for (auto& entry : tva.annotations) {
        if (auto* node = std::get_if<v0_5::Node>(&entry)) node->StoreTransform();
    }
    w.Raw("{\"version\":");
    w.String(tva.version.ToString());
    w.Raw(",\"generatedBy\":");
    w.String(tva.generatedBy);
    w.OptionalField(",\"extensions\":", tva.extensions, [&](const std::vector<std::string>& extensions) {
        w.List(extensions, [&](const std::string& extension) { w.String(extension); });
    });
    w.Raw(",\"blocks\":");
    w.List(tva.blocks, [&](const v0_5::Block& block) {
        w.Raw("{\"id\":");
        w.GuidValue(block.id);
        w.Raw(",\"timestamp\":");
        w.String(block.timestamp);
        w.OptionalField(",\"location\":", block.location, [&](const Location& l) { w.LocationValue(l); });
        w.Raw(",\"transform\":");
        w.TransformValue(block.transform);
        w.Raw(",\"keepTransform\":");
        w.Bool(block.keepTransform);
        w.Char('}');
    });
    w.Raw(",\"annotations\":");
    w.List(tva.annotations, [&](const v0_5::AnyAnnotation& entry) {
        // Nodes and relationships are tested first; what remains is the plain annotation, which
        // has no "type" key.
        if (const auto* node = std::get_if<v0_5::Node>(&entry))
            WriteNode(w, *node);
        else if (const auto* relationship = std::get_if<v0_5::Relationship>(&entry))
            WriteRelationship(w, *relationship);
        else
            WriteSharedFields(w, std::get<v0_5::Annotation>(entry), false);
    });
    w.Char('}');
}

// Build and revision are not compared, so a 0.5.2 record is still written as 0.5.
bool IsVersion(const Version& version, int minor) { return version.Major == 0 && version.Minor == minor; }

}  // namespace

std::unique_ptr<ITva> TvaEncoder::Create(int major, int minor) {
    if (major == 0 && minor == 4) return std::make_unique<v0_4::Tva>();
    if (major == 0 && minor == 5) {
        auto tva = std::make_unique<v0_5::Tva>();
        // Only 0.5 records carry this field, so the 0.4 branch has nothing to set.
        tva->generatedBy = GeneratedBy;
        return tva;
    }
    // Version 0.3 ends here as well, although Encode still writes records of it that were decoded.
    throw TvaError("Unsupported version: " + std::to_string(major) + "." + std::to_string(minor));
}

std::string TvaEncoder::Encode(ITva& tva) {
    // Record type and version must agree. A 0.5 record whose version says 0.4 matches no branch
    // and throws, since its text would announce one version and have the shape of another.
    const Version version = tva.GetVersion();
    std::string text;
    TextOut w(text);
    if (auto* v03 = dynamic_cast<v0_3::Tva*>(&tva); v03 != nullptr && IsVersion(version, 3)) {
        // A size estimate to save regrowth, not a limit: 100 annotations reserve 256 + 32000 =
        // 32256 bytes, and a longer text still grows the string.
        text.reserve(256 + v03->annotations.size() * 320);
        WriteV0_3(w, *v03);
    } else if (auto* v04 = dynamic_cast<v0_4::Tva*>(&tva); v04 != nullptr && IsVersion(version, 4)) {
        text.reserve(256 + v04->annotations.size() * 320);
        WriteV0_4(w, *v04);
    } else if (auto* v05 = dynamic_cast<v0_5::Tva*>(&tva); v05 != nullptr && IsVersion(version, 5)) {
        // Blocks are counted in as well: 10 blocks and 100 annotations reserve 256 + 3200 + 32000
        // = 35456 bytes.
        text.reserve(256 + v05->blocks.size() * 320 + v05->annotations.size() * 320);
        WriteV0_5(w, *v05);
    } else {
        throw TvaError("Unsupported version: " + version.ToString());
    }
    return text;
}

}  // namespace Tessel::Vela::Tva
