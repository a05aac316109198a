// BlockHolder: holds the blocks of one map by id under a single block root.
//
//   auto* holder = GameObject::Create("Map")->AddComponent<BlockHolder>();
//   BlockController* block = holder->Hold({.ID = id, .Timestamp = ts}, LocalTransform{});
//   BlockController* geo = holder->Hold(info, Location{31.2, 121.5, 4.0});
//   holder->GetBlock(id);                       // MapSceneError when `id` is not held
//
// The block root is a child object "BlockRoot" of the holder's object with a BlockRootController; every
// block is a child of the root, named after its id. Whoever places the map (the Vela tracker) moves the
// root, and with it every block and every annotation placed under them.
//
// Geographic placement (Hold with a location): when the root has a location, the block's local position
// becomes the offset of the block's location from the root's location (LocationConverter); when it has
// none, the root takes the location reached from the block's location by the offset from the block's
// position to the root's origin, so the first block held by location anchors the root.
//
// Ownership: the holder's object owns the root, the root owns the blocks. A block whose object was
// destroyed counts as not held. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "mapscene/BlockController.h"
#include "mapscene/BlockInfo.h"
#include "mapscene/BlockRootController.h"
#include "mapscene/LocalTransform.h"
#include "mapscene/Location.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Tessel::MapScene {

class BlockHolder : public Engine::Component {
public:
    // The root of all blocks, created on first use.
    BlockRootController* BlockRoot();

    // The block held under info.ID, created when it is not held yet (an existing block takes `info`
    // as its new info); its local pose becomes `localTransform`.
    BlockController* Hold(const BlockInfo& info, const LocalTransform& localTransform);
    // The block held under info.ID (created as above), placed by geography (see the header comment).
    BlockController* Hold(const BlockInfo& info, const Location& location);

    // The held block with that id; MapSceneError when none is held.
    BlockController* GetBlock(std::string_view id) const;
    // The held block with that id, or nullptr.
    BlockController* FindBlock(std::string_view id) const;
    // Every held block, in the order they were first held.
    std::vector<BlockController*> Blocks() const;

private:
    BlockController* FindOrCreate(const BlockInfo& info);

    Engine::Ref<BlockRootController> root;
    std::unordered_map<std::string, Engine::Ref<BlockController>> blocksById;
    std::vector<Engine::Ref<BlockController>> blocksInOrder;
};

}  // namespace Tessel::MapScene
