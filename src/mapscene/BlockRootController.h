// BlockRootController: the component at the root of all blocks of a map. It may hold the geographic
// location of its origin (the first block placed by location anchors it, see BlockHolder), and it
// lists every annotation node below it. The scene x axis of the root points north, y up, z west at
// that location. Created by BlockHolder; owned by its scene object. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "mapscene/Location.h"
#include "primitives/Optional.h"

#include <vector>

namespace Tessel::MapScene {

class AnnotationNode;

class BlockRootController : public Engine::Component {
public:
    // The geographic location of the root's origin; empty until something anchors it.
    const Optional<Location>& GetLocation() const { return location; }
    void SetLocation(const Optional<Location>& value) { location = value; }

    // Every annotation node anywhere below the root, inactive ones included, in hierarchy order
    // (depth-first, parent before children, siblings in order).
    std::vector<AnnotationNode*> AnnotationNodes() const;

private:
    Optional<Location> location;
};

}  // namespace Tessel::MapScene
