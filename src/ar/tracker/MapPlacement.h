// MapPlacement: moves the map's block root to where localization answers put it. Each Found answer
// gives a target pose of the root in the world; without stabilization (and for the first answer after
// a start or reset) the root jumps there, with stabilization it glides there, covering most of the way
// within a few tenths of a second, so that successive answers that differ by centimetres do not make
// the annotations jitter. Between answers the root stays where it is in the world, which keeps it on
// the map while motion tracking moves the camera.
//
// Ownership: owned by the tracker. Thread affinity: main thread.
#pragma once

#include "primitives/Optional.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Tessel::Engine {
class Transform;
}

namespace Tessel::AR {

class MapPlacement {
public:
    // Time constant of the glide, seconds.
    static constexpr double GlideSeconds = 0.15;

    // A new target for the root; `stabilize` false (or nothing placed yet) places it at once.
    void Target(Engine::Transform& root, const glm::vec3& position, const glm::quat& rotation, bool stabilize);
    // Moves the root towards the target by one frame of `deltaTime` seconds.
    void Step(Engine::Transform& root, double deltaTime);
    // Forgets the placement: the next target is placed at once.
    void Reset();

    bool placed() const { return hasPlaced; }
    bool gliding() const { return target.OnSome(); }

private:
    struct Goal {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool operator==(const Goal&) const = default;
    };
    Tessel::Optional<Goal> target;
    bool hasPlaced = false;
};

}  // namespace Tessel::AR
