// AnnotationLoaderV0_3: places the annotations of a 0.3 document under the blocks of a block holder.
//
// Every block of "blocks" is held with the identity pose (its "location" and "locationOffset" are not
// used). Each annotation with a block parent becomes a box from the maker, named after the annotation,
// marked with an AnnotationNode carrying its id, and placed under its block by its transform. Annotations
// without a parent are skipped; world parents are logged as errors and skipped.
// A block parent naming a block that is not held (MapScene::MapSceneError) or a rotation that is not one
// (AnnotationLoadError, see PlacementPose) stops the load; what was placed before stays. Stateless; main thread (it changes the scene tree).
#pragma once

#include "validation/loaders/AnnotationMakers.h"
#include "validation/tva/TvaV0_3.h"

namespace Tessel::MapScene {
class BlockHolder;
}

namespace Tessel::Vela::Validation {

class AnnotationLoaderV0_3 {
public:
    static void LoadTva(const Tva::v0_3::Tva& tva, MapScene::BlockHolder& holder, const BoxMaker& maker);
};

}  // namespace Tessel::Vela::Validation
