// BlockController: the component of one map block held by a BlockHolder. Its scene object is a child
// of the block root and the parent of the block's annotations, so moving the block (or the root) moves
// them. Created by BlockHolder::Hold; owned by its scene object. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "mapscene/BlockInfo.h"

#include <utility>

namespace Tessel::MapScene {

class BlockController : public Engine::Component {
public:
    explicit BlockController(BlockInfo info) : Info(std::move(info)) {}

    BlockInfo Info;
};

}  // namespace Tessel::MapScene
