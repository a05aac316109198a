#include "validation/loaders/BoxAnnotationPlacement.h"

#include "engine/scene/GameObject.h"
#include "mapscene/AnnotationNode.h"
#include "validation/loaders/AnnotationLoadError.h"
#include "validation/tva/TransformExt.h"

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
    Engine::GameObject* object = RequireMadeObject(maker(name), "annotation", info.ID);
    object->SetName(name);
    MapScene::AnnotationNode::Setup(object, &block, info,
                                    Tva::TransformExt::ToScene(transform).value_or(MapScene::LocalTransform{}));
}

}  // namespace Tessel::Vela::Validation
