#include "mapscene/BlockHolder.h"

#include "engine/scene/GameObject.h"
#include "mapscene/LocationConverter.h"
#include "mapscene/MapSceneError.h"

#include <fmt/format.h>

namespace Tessel::MapScene {

BlockRootController* BlockHolder::BlockRoot() {
    if (BlockRootController* existing = root.Get()) return existing;
    Engine::GameObject* rootObject = Engine::GameObject::Create("BlockRoot", gameObject());
    // A new root has no location, so the next Hold by location anchors it.
    BlockRootController* controller = rootObject->AddComponent<BlockRootController>();
    root = controller;
    return controller;
}

BlockController* BlockHolder::FindBlock(std::string_view id) const {
    const auto found = blocksById.find(std::string(id));
    return found == blocksById.end() ? nullptr : found->second.Get();
}

BlockController* BlockHolder::GetBlock(std::string_view id) const {
    if (BlockController* block = FindBlock(id)) return block;
    throw MapSceneError(fmt::format("block {} is not held", id));
}

std::vector<BlockController*> BlockHolder::Blocks() const {
    std::vector<BlockController*> result;
    result.reserve(blocksInOrder.size());
    for (const auto& block : blocksInOrder) {
        if (BlockController* alive = block.Get()) result.push_back(alive);
    }
    return result;
}

BlockController* BlockHolder::FindOrCreate(const BlockInfo& info) {
    if (BlockController* existing = FindBlock(info.ID)) {
        existing->Info = info;
        return existing;
    }
    Engine::GameObject* blockObject = Engine::GameObject::Create(info.ID, BlockRoot()->gameObject());
    BlockController* block = blockObject->AddComponent<BlockController>(info);
    // Assignment replaces the entry a destroyed block leaves under its id. The list keeps the dead
    // reference and gains a new one, so a re-created block moves to the end of Blocks().
    blocksById[info.ID] = block;
    blocksInOrder.emplace_back(block);
    return block;
}

BlockController* BlockHolder::Hold(const BlockInfo& info, const LocalTransform& localTransform) {
    BlockController* block = FindOrCreate(info);
    localTransform.ApplyTo(*block->transform());
    return block;
}

BlockController* BlockHolder::Hold(const BlockInfo& info, const Location& location) {
    BlockController* block = FindOrCreate(info);
    BlockRootController* blockRoot = BlockRoot();
    Engine::Transform* blockTransform = block->transform();
    // Offsets are taken in the root's frame, so geography stays right when the map has been moved.
    if (blockRoot->GetLocation().OnSome()) {
        const glm::dvec3 offset = LocationConverter::Offset(blockRoot->GetLocation().Value(), location);
        blockTransform->SetLocalPosition(glm::vec3(offset));
    } else {
        // Without an anchor the block stays put and the root's location is derived from it: a
        // block at local (10, 0, 5) gives (-10, 0, -5), the way back to the root's origin.
        const glm::dvec3 blockToRoot = -glm::dvec3(blockTransform->localPosition());
        blockRoot->SetLocation(LocationConverter::Destination(location, blockToRoot));
    }
    return block;
}

}  // namespace Tessel::MapScene
