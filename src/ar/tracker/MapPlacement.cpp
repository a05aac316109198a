#include "ar/tracker/MapPlacement.h"

#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace Tessel::AR {

void MapPlacement::Target(Engine::Transform& root, const glm::vec3& position, const glm::quat& rotation,
                          bool stabilize) {
    if (!stabilize || !hasPlaced) {
        root.SetPositionAndRotation(position, rotation);
        target = Tessel::Optional<Goal>::CreateNone();
        hasPlaced = true;
        return;
    }
    target = Goal{position, rotation};
}

void MapPlacement::Step(Engine::Transform& root, double deltaTime) {
    if (target.OnNone()) return;
    const Goal& goal = target.Value();
    // Exponential easing makes the glide independent of the frame rate: two steps of 0.05 s cover
    // as much as one of 0.1 s. A step of 0.15 s covers about 63% of the rest; a negative time
    // counts as 0 and moves nothing.
    const float share = static_cast<float>(1.0 - std::exp(-std::max(deltaTime, 0.0) / GlideSeconds));
    const glm::vec3 position = glm::mix(root.position(), goal.position, share);
    const glm::quat rotation = glm::slerp(root.rotation(), goal.rotation, share);
    // The absolute value is needed because q and -q are the same rotation.
    const bool arrived =
        glm::distance(position, goal.position) < 1e-4f && std::abs(glm::dot(rotation, goal.rotation)) > 1.0f - 1e-7f;
    if (arrived) {
        root.SetPositionAndRotation(goal.position, goal.rotation);
        target = Tessel::Optional<Goal>::CreateNone();
    } else {
        root.SetPositionAndRotation(position, rotation);
    }
}

void MapPlacement::Reset() {
    target = Tessel::Optional<Goal>::CreateNone();
    hasPlaced = false;
}

}  // namespace Tessel::AR
