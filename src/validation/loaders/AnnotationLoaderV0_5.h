// AnnotationLoaderV0_5: places the blocks, nodes and navigation routes of a 0.5 document.
//
// 1. Blocks, in order: held by their transform when "keepTransform" is set or they have no location,
//    otherwise by their location (the first such block anchors the block root geographically).
// 2. Nodes of geometry "cube" or "point", in document order (other annotations and geometries are
//    skipped silently): the maker makes the object from the "name" property (empty when absent), the
//    geometry and the feature type; a block parent places it under that block, a world parent under the
//    block root by its location, no parent leaves it where the maker put it.
// 3. Routes, only with a route maker: every relationship whose "category" is "route" links the first
//    placed nodes whose ids equal its first two members; when either is missing it is logged as
//    "lost route {id}" and skipped. Other relationships and route weights are not loaded.
//
// Errors stop the load at the annotation, keeping what was placed: a block parent that is not held
// (MapScene::MapSceneError), a world parent while the root has no location (MapSceneError), a route
// with fewer than two members, a block or node whose rotation is not one (AnnotationLoadError, see
// PlacementPose). Stateless; main thread.
#pragma once

#include "validation/loaders/AnnotationMakers.h"
#include "validation/tva/TvaV0_5.h"

namespace Tessel::MapScene {
class BlockHolder;
}

namespace Tessel::Vela::Validation {

class AnnotationLoaderV0_5 {
public:
    // `routeMaker` may be empty: then routes are not loaded.
    static void LoadTva(const Tva::v0_5::Tva& tva, MapScene::BlockHolder& holder, const NodeMaker& maker,
                        const RouteMaker& routeMaker = {});
};

}  // namespace Tessel::Vela::Validation
