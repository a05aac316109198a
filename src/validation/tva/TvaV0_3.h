// Annotation documents of version 0.3 (namespace Tessel::Vela::Tva::v0_3), kept so that old documents
// can still be read. A document lists the blocks of the map and the annotations (boxes) placed relative
// to a block or to a geographic location.
//
// Field names are the JSON keys; the encoder writes them in declaration order. Optional fields are left
// out of the written object when empty. A parent or transform of JSON null (or a missing key) is
// std::monostate / std::nullopt. Plain values; no thread affinity.
#pragma once

#include "primitives/Optional.h"
#include "validation/tva/ITva.h"
#include "validation/tva/TvaBoxAnnotation.h"
#include "validation/tva/TvaRecords.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Tessel::Vela::Tva::v0_3 {

using Tessel::Vela::Tva::BlockParent;  // "type": "block"
using Tessel::Vela::Tva::WorldParent;  // "type": "world"
// What an annotation's transform is relative to; std::monostate when the document has no parent (null).
using Parent = std::variant<std::monostate, BlockParent, WorldParent>;

struct Block {
    Guid id;
    std::string timestamp;  // passed on unchanged
    Optional<Location> location;
    Optional<Location> locationOffset;
    friend bool operator==(const Block&, const Block&) = default;
};

// A box placed relative to its parent.
using Annotation = BoxAnnotation<Parent>;

class Tva : public ITva {
public:
    Version version{0, 3};
    std::vector<Block> blocks;
    std::vector<Annotation> annotations;

    Version GetVersion() const override { return version; }
    std::vector<const IAnnotation*> GetAnnotations() const override { return ListAnnotations(annotations); }
    friend bool operator==(const Tva&, const Tva&) = default;
};

}  // namespace Tessel::Vela::Tva::v0_3
