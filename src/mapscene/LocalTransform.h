// LocalTransform: a local pose of the scene library — position, rotation and scale relative to a
// parent. A new one is the identity: position 0, rotation (0, 0, 0, 1), scale 1. Blocks and annotation
// nodes are placed from these. A plain value; ApplyTo and Of touch a Transform and so run on the main
// thread.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Tessel::Engine {
class Transform;
}

namespace Tessel::MapScene {

struct LocalTransform {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // glm order: w, x, y, z
    glm::vec3 scale{1.0f};

    // Sets the transform's local position, rotation and scale.
    void ApplyTo(Engine::Transform& transform) const;
    // The local pose of a transform.
    static LocalTransform Of(const Engine::Transform& transform);

    friend bool operator==(const LocalTransform&, const LocalTransform&) = default;
};

}  // namespace Tessel::MapScene
