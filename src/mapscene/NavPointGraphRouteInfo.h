// NavPointGraphRouteInfo: the record of one navigation route between two placed annotation nodes —
// its id (the route relationship's GUID as text), the two nodes, its direction (Node1 → Node2 when
// directed) and an optional weight (HasWeight false and Weight 0 unless a caller sets them).
// The nodes are weak references: a destroyed node reads as null. Thread affinity: main thread.
#pragma once

#include "engine/scene/Ref.h"

#include <string>

namespace Tessel::MapScene {

class AnnotationNode;

struct NavPointGraphRouteInfo {
    std::string ID;
    Engine::Ref<AnnotationNode> Node1;
    Engine::Ref<AnnotationNode> Node2;
    bool IsDirected = true;
    bool HasWeight = false;
    float Weight = 0;
};

}  // namespace Tessel::MapScene
