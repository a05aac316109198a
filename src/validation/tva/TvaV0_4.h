// Annotation documents of version 0.4 (namespace Tessel::Vela::Tva::v0_4), kept so that old documents
// can still be read. The document has no block list: each annotation names its block (map) through its
// parent.
//
// Field names are the JSON keys; the encoder writes them in declaration order. A parent or transform of
// JSON null (or a missing key) is std::monostate / std::nullopt. Plain values; no thread affinity.
#pragma once

#include "validation/tva/ITva.h"
#include "validation/tva/TvaBoxAnnotation.h"
#include "validation/tva/TvaRecords.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Tessel::Vela::Tva::v0_4 {

// Parent kind "map": the annotation's transform is relative to the block (map) with this id.
struct MapParent {
    Guid id;
    std::string timestamp;  // the block's timestamp text
    friend bool operator==(const MapParent&, const MapParent&) = default;
};

using Tessel::Vela::Tva::WorldParent;  // "type": "world"
// What an annotation's transform is relative to; std::monostate when the document has no parent (null).
using Parent = std::variant<std::monostate, MapParent, WorldParent>;

// A box placed relative to its parent.
using Annotation = BoxAnnotation<Parent>;

class Tva : public ITva {
public:
    Version version{0, 4};
    std::vector<Annotation> annotations;

    Version GetVersion() const override { return version; }
    std::vector<const IAnnotation*> GetAnnotations() const override { return ListAnnotations(annotations); }
    friend bool operator==(const Tva&, const Tva&) = default;
};

}  // namespace Tessel::Vela::Tva::v0_4
