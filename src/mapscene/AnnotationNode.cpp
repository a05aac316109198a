#include "mapscene/AnnotationNode.h"

#include "engine/scene/GameObject.h"
#include "mapscene/BlockController.h"
#include "mapscene/BlockRootController.h"
#include "mapscene/DefaultLook.h"
#include "mapscene/LocationConverter.h"
#include "mapscene/MapSceneError.h"

namespace Tessel::MapScene {

namespace {

AnnotationNode* AttachUnder(Engine::GameObject* object, Engine::Transform* parent, const AnnotationNodeInfo& info,
                            const LocalTransform& localTransform) {
    AnnotationNode* node = object->GetComponent<AnnotationNode>();
    if (node == nullptr) node = object->AddComponent<AnnotationNode>();
    node->Info = info;
    // The pose comes after the parenting because its values are relative to the new parent.
    object->transform()->SetParent(parent, /*worldPositionStays=*/false);
    localTransform.ApplyTo(*object->transform());
    return node;
}

}  // namespace

AnnotationNode* AnnotationNode::Setup(Engine::GameObject* object, BlockController* block,
                                      const AnnotationNodeInfo& info, const LocalTransform& localTransform) {
    return AttachUnder(object, block->transform(), info, localTransform);
}

AnnotationNode* AnnotationNode::Setup(Engine::GameObject* object, BlockRootController* blockRoot,
                                      const AnnotationNodeInfo& info, const LocalTransform& localTransform,
                                      const Location& location) {
    // Checked before AttachUnder, so a throw leaves the object's component, parent and pose as
    // they were.
    if (blockRoot->GetLocation().OnNone()) {
        throw MapSceneError("annotation " + info.ID + " has a world parent, but the block root has no location");
    }
    LocalTransform placed = localTransform;
    // The caller's position is discarded here; rotation and scale stay.
    placed.position = glm::vec3(LocationConverter::Offset(blockRoot->GetLocation().Value(), location));
    return AttachUnder(object, blockRoot->transform(), info, placed);
}

void AnnotationNode::Start() { DefaultLook::GiveNode(*gameObject(), Info.Geometry); }

}  // namespace Tessel::MapScene
