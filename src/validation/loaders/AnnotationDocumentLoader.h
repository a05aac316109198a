// Places a decoded annotation document with the loader of its version: 0.3 and 0.4 as boxes (the node
// maker with geometry Cube and no feature type), 0.5 with the node and route makers. Throws
// Tva::TvaError "Unsupported version: <version>" for any other version, and what the loader throws
// (the annotations placed before the error stay). Main thread.
#pragma once

#include "validation/loaders/AnnotationMakers.h"

namespace Tessel::MapScene {
class BlockHolder;
}

namespace Tessel::Vela::Tva {
class ITva;
}

namespace Tessel::Vela::Validation {

void LoadAnnotationDocument(const Tva::ITva& tva, MapScene::BlockHolder& holder, const NodeMaker& nodeMaker,
                            const RouteMaker& routeMaker);

}  // namespace Tessel::Vela::Validation
