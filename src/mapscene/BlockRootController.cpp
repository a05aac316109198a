#include "mapscene/BlockRootController.h"

#include "engine/scene/GameObject.h"
#include "mapscene/AnnotationNode.h"

namespace Tessel::MapScene {

std::vector<AnnotationNode*> BlockRootController::AnnotationNodes() const {
    return gameObject()->GetComponentsInChildren<AnnotationNode>(/*includeInactive=*/true);
}

}  // namespace Tessel::MapScene
