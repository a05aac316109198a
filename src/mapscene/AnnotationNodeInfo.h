// AnnotationNodeInfo: the record of one placed annotation — its id (the annotation's GUID as text),
// timestamp text, geometry and optional feature type (the authoring tool's category, such as
// "navPointGraph"). A plain value; no thread affinity.
#pragma once

#include "mapscene/GeometryType.h"
#include "primitives/Optional.h"

#include <string>

namespace Tessel::MapScene {

struct AnnotationNodeInfo {
    std::string ID;
    std::string Timestamp;
    GeometryType Geometry = GeometryType::Cube;
    Optional<std::string> FeatureType;

    friend bool operator==(const AnnotationNodeInfo&, const AnnotationNodeInfo&) = default;
};

}  // namespace Tessel::MapScene
