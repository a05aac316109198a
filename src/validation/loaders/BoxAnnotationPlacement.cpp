#include "validation/loaders/BoxAnnotationPlacement.h"

#include "engine/scene/GameObject.h"
#include "mapscene/AnnotationNode.h"
#include "validation/loaders/AnnotationLoadError.h"
#include "validation/loaders/PlacementPose.h"

namespace Tessel::Vela::Validation {

Engine::GameObject* RequireMadeObject(Engine::GameObject* object, const char* kind, const std::string& id) {
    if (object == nullptr)
        throw AnnotationLoadError(std::string("the object maker returned no object for ") + kind + " " + id);
    return object;
}

void PlaceBoxAnnotation(const BoxMaker& maker, const std::string& name, const Tva::Guid& id,
                        const std::optional<Tva::Transform>& transform, MapScene::BlockController& block) {
    MapScene::AnnotationNodeInfo info;
    info.ID = id.ToString();
    // The pose is checked before the maker runs, so a malformed annotation leaves no stray object.
    const MapScene::LocalTransform pose =
        transform ? PlacementPose(*transform, "annotation", info.ID) : MapScene::LocalTransform{};
    Engine::GameObject* object = RequireMadeObject(maker(name), "annotation", info.ID);
    object->SetName(name);
    MapScene::AnnotationNode::Setup(object, &block, info, pose);
}

}  // namespace Tessel::Vela::Validation
