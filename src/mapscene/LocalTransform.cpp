#include "mapscene/LocalTransform.h"

#include "engine/scene/Transform.h"

namespace Tessel::MapScene {

void LocalTransform::ApplyTo(Engine::Transform& transform) const {
    transform.SetLocalPositionAndRotation(position, rotation);
    transform.SetLocalScale(scale);
}

LocalTransform LocalTransform::Of(const Engine::Transform& transform) {
    return {transform.localPosition(), transform.localRotation(), transform.localScale()};
}

}  // namespace Tessel::MapScene
