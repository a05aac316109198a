// AnnotationNode: the component that marks a scene object as a placed annotation and holds its
// record. The object itself (its look) comes from the caller; Setup adds no geometry of its own. A
// node whose object has no look when it starts (no Renderer on it or its first child) gets the default
// one of its geometry (DefaultLook.h), so that the drawing backend only ever draws Renderers.
//
//   AnnotationNode::Setup(object, block, info, pose);                 // under a block
//   AnnotationNode::Setup(object, blockRoot, info, pose, location);   // under the root, by geography
//
// Setup attaches the component (or reuses the one the object already has), makes the object a child of
// the block's (or root's) object keeping the given local pose, and records the info. The geographic form
// takes the local position from the offset of `location` from the root's location (LocationConverter)
// and rotation and scale from `localTransform`; the root must have a location (else MapSceneError).
//
// Ownership: owned by its scene object. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "mapscene/AnnotationNodeInfo.h"
#include "mapscene/LocalTransform.h"
#include "mapscene/Location.h"

#include <utility>

namespace Tessel::Engine {
class GameObject;
}

namespace Tessel::MapScene {

class BlockController;
class BlockRootController;

class AnnotationNode : public Engine::Component {
public:
    AnnotationNode() = default;
    explicit AnnotationNode(AnnotationNodeInfo info) : Info(std::move(info)) {}

    static AnnotationNode* Setup(Engine::GameObject* object, BlockController* block, const AnnotationNodeInfo& info,
                                 const LocalTransform& localTransform);
    static AnnotationNode* Setup(Engine::GameObject* object, BlockRootController* blockRoot,
                                 const AnnotationNodeInfo& info, const LocalTransform& localTransform,
                                 const Location& location);

    AnnotationNodeInfo Info;

protected:
    void Start() override;
};

}  // namespace Tessel::MapScene
