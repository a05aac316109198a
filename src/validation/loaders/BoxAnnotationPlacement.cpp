#include "validation/loaders/BoxAnnotationPlacement.h"

#include "engine/GameObject.h"
#include "mapscene/AnnotationNode.h"
#include "validation/loaders/AnnotationLoadError.h"
#include "validation/loaders/DocumentPose.h"

namespace Tessel::Vela::Validation {

Engine::GameObject* RequireMadeObject(Engine::GameObject* object, const std::string& what) {
    if (object == nullptr) throw AnnotationLoadError("the object maker returned no object for " + what);
    return object;
}

void PlaceBoxAnnotation(const BoxMaker& maker, const std::string& name, const Tva::Guid& id,
                        const std::optional<Tva::Transform>& transform, MapScene::BlockController& block) {
    Engine::GameObject* object = RequireMadeObject(maker(name), "annotation " + id.ToString());
    object->SetName(name);
    MapScene::AnnotationNodeInfo info;
    info.ID = id.ToString();
    MapScene::AnnotationNode::Setup(object, &block, info, DocumentPose::ToScene(transform));
}

}  // namespace Tessel::Vela::Validation
