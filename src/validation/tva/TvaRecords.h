// Records shared by every annotation-document version (namespace Tessel::Vela::Tva): vectors,
// transforms, geographic locations and the two annotation parents used by versions 0.3 and 0.5.
//
// Documents are right-handed; TransformExt.h converts these transforms to and from the scene's
// left-handed poses. Field names are the JSON keys. Plain values; no thread affinity.
#pragma once

#include "mapscene/Location.h"
#include "validation/tva/Guid.h"

#include <string>

namespace Tessel::Vela::Tva {

// "x", "y", "z".
struct Vector3F {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const Vector3F&, const Vector3F&) = default;
};

// "x", "y", "z", "w": a rotation quaternion with w the scalar part.
struct Vector4F {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    friend bool operator==(const Vector4F&, const Vector4F&) = default;
};

// "position", "rotation", "scale". A transform read from a document whose keys are missing keeps the
// zero defaults (decoding never repairs), so a missing rotation is (0, 0, 0, 0).
struct Transform {
    Vector3F position;
    Vector4F rotation;
    Vector3F scale;
    friend bool operator==(const Transform&, const Transform&) = default;
};

// "latitude", "longitude" (degrees), "altitude" (metres): the scene library's geographic position,
// which documents write as this object.
using Location = Tessel::MapScene::Location;

// Parent kind "block": the annotation's transform is relative to the block with this id.
struct BlockParent {
    Guid id;
    std::string timestamp;
    friend bool operator==(const BlockParent&, const BlockParent&) = default;
};

// Parent kind "world": the annotation's transform is relative to a geographic location.
struct WorldParent {
    Location location;
    friend bool operator==(const WorldParent&, const WorldParent&) = default;
};

}  // namespace Tessel::Vela::Tva
