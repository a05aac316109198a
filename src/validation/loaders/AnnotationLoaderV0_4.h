// AnnotationLoaderV0_4: places the annotations of a 0.4 document. A 0.4 document has no block list:
// each annotation with a map parent holds that block (identity pose, reset at every annotation of the
// map) and becomes a box from the maker under it, named after the annotation and marked with an
// AnnotationNode carrying its id. Annotations without a parent are skipped; world parents are logged
// as errors and skipped. A rotation that is not one stops the load (AnnotationLoadError, see
// PlacementPose). Stateless; main thread.
#pragma once

#include "validation/loaders/AnnotationMakers.h"
#include "validation/tva/TvaV0_4.h"

namespace Tessel::MapScene {
class BlockHolder;
}

namespace Tessel::Vela::Validation {

class AnnotationLoaderV0_4 {
public:
    static void LoadTva(const Tva::v0_4::Tva& tva, MapScene::BlockHolder& holder, const BoxMaker& maker);
};

}  // namespace Tessel::Vela::Validation
