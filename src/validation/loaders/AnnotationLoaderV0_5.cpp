#include "validation/loaders/AnnotationLoaderV0_5.h"

#include "base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "mapscene/AnnotationNode.h"
#include "mapscene/BlockHolder.h"
#include "mapscene/MapSceneError.h"
#include "mapscene/NavPointGraphRoute.h"
#include "validation/loaders/AnnotationLoadError.h"
#include "validation/loaders/BoxAnnotationPlacement.h"
#include "validation/loaders/PlacementPose.h"

#include <unordered_map>
#include <variant>
#include <vector>

namespace Tessel::Vela::Validation {

namespace {

using Tva::v0_5::Node;
using Tva::v0_5::Relationship;

void HoldBlocks(const Tva::v0_5::Tva& tva, MapScene::BlockHolder& holder) {
    for (const Tva::v0_5::Block& block : tva.blocks) {
        const MapScene::BlockInfo info{.ID = block.id.ToString(), .Timestamp = block.timestamp};
        if (block.keepTransform || block.location.OnNone()) {
            // A block without a transform stays at the root's origin.
            holder.Hold(
                info, block.transform ? PlacementPose(*block.transform, "block", info.ID) : MapScene::LocalTransform{});
        } else {
            holder.Hold(info, block.location.Value());
        }
    }
}

// None makes LoadTva skip the node before the maker is called, so a new geometry needs a case here
// before it can be placed.
Optional<MapScene::GeometryType> GeometryOf(const Node& node) {
    if (node.geometry == "cube") return MapScene::GeometryType::Cube;
    if (node.geometry == "point") return MapScene::GeometryType::Point;
    return Optional<MapScene::GeometryType>::CreateNone();
}

// Blocks by id for one load: documents put many nodes on few blocks.
using BlockCache = std::unordered_map<Tva::Guid, Engine::Ref<MapScene::BlockController>>;

MapScene::BlockController* BlockOf(const Tva::Guid& id, MapScene::BlockHolder& holder, BlockCache& cache) {
    const auto cached = cache.find(id);
    if (cached != cache.end()) {
        // A cached Ref can give null; the block is then looked up again and its entry overwritten
        // below.
        if (MapScene::BlockController* block = cached->second.Get()) return block;
    }
    MapScene::BlockController* block = holder.GetBlock(id.ToString());
    cache[id] = block;
    return block;
}

void PlaceNode(const Node& node, MapScene::GeometryType geometry, MapScene::BlockHolder& holder, const NodeMaker& maker,
               BlockCache& blocks) {
    const std::string name = node.Name().ValueOrDefault(std::string());
    MapScene::AnnotationNodeInfo info{
        .ID = node.id.ToString(), .Timestamp = node.timestamp, .Geometry = geometry, .FeatureType = node.featureType};
    const MapScene::LocalTransform pose = PlacementPose(node.transform, "node", info.ID);

    // Parents are checked before the maker runs, so a node that cannot be placed leaves no stray object.
    if (const auto* block = std::get_if<Tva::BlockParent>(&node.parent)) {
        MapScene::BlockController* target = BlockOf(block->id, holder, blocks);
        Engine::GameObject* object = RequireMadeObject(maker(name, geometry, node.featureType), "node", info.ID);
        MapScene::AnnotationNode::Setup(object, target, info, pose);
    } else if (const auto* world = std::get_if<Tva::WorldParent>(&node.parent)) {
        MapScene::BlockRootController* root = holder.BlockRoot();
        if (root->GetLocation().OnNone()) {
            throw MapScene::MapSceneError("annotation " + info.ID +
                                          " has a world parent, but the block root has no location");
        }
        Engine::GameObject* object = RequireMadeObject(maker(name, geometry, node.featureType), "node", info.ID);
        MapScene::AnnotationNode::Setup(object, root, info, pose, world->location);
    } else {
        RequireMadeObject(maker(name, geometry, node.featureType), "node", info.ID);
    }
}

void PlaceRoutes(const Tva::v0_5::Tva& tva, MapScene::BlockHolder& holder, const RouteMaker& routeMaker) {
    // Routes are collected first so that a document without any returns before the root's nodes
    // are gathered and indexed. The pointers refer into tva.annotations, which this function
    // leaves unchanged.
    std::vector<const Relationship*> routes;
    for (const auto& entry : tva.annotations) {
        const auto* relationship = std::get_if<Relationship>(&entry);
        if (relationship == nullptr) continue;
        const Optional<std::string> category = relationship->Category();
        if (category.OnSome() && category.Value() == "route") routes.push_back(relationship);
    }
    if (routes.empty()) return;

    // The nodes are taken once; the first node of each id wins, as in a search in hierarchy order.
    std::unordered_map<std::string, MapScene::AnnotationNode*> nodesById;
    for (MapScene::AnnotationNode* node : holder.BlockRoot()->AnnotationNodes()) {
        nodesById.try_emplace(node->Info.ID, node);
    }
    auto find = [&](const Tva::Guid& id) -> MapScene::AnnotationNode* {
        const auto found = nodesById.find(id.ToString());
        return found == nodesById.end() ? nullptr : found->second;
    };

    for (const Relationship* route : routes) {
        // Checked before members[0] and members[1] are read. Members past the second are ignored,
        // so a route listing A, B, C links A to B.
        if (route->members.size() < 2) {
            throw AnnotationLoadError("route " + route->id.ToString() + " has fewer than two members");
        }
        MapScene::AnnotationNode* first = find(route->members[0]);
        MapScene::AnnotationNode* second = find(route->members[1]);
        // A missing end loses this route alone and the loop goes on, whereas a short member list
        // above ends the whole load.
        if (first == nullptr || second == nullptr) {
            Engine::Log::Warning("lost route {0}", route->id.ToString());
            continue;
        }
        const bool directed = route->IsDirected();
        const MapScene::NavPointGraphRouteInfo info{
            .ID = route->id.ToString(), .Node1 = first, .Node2 = second, .IsDirected = directed};
        Engine::GameObject* object = RequireMadeObject(routeMaker(directed), "route", info.ID);
        MapScene::NavPointGraphRoute::Setup(object, info);
    }
}

}  // namespace

void AnnotationLoaderV0_5::LoadTva(const Tva::v0_5::Tva& tva, MapScene::BlockHolder& holder, const NodeMaker& maker,
                                   const RouteMaker& routeMaker) {
    HoldBlocks(tva, holder);
    BlockCache blocks;
    for (const auto& entry : tva.annotations) {
        const auto* node = std::get_if<Node>(&entry);
        if (node == nullptr) continue;
        const Optional<MapScene::GeometryType> geometry = GeometryOf(*node);
        if (geometry.OnNone()) continue;
        PlaceNode(*node, geometry.Value(), holder, maker, blocks);
    }
    // Runs after the node loop because a relationship may stand before its nodes in the document.
    // The test is needed since calling an empty std::function throws std::bad_function_call.
    if (routeMaker) PlaceRoutes(tva, holder, routeMaker);
}

}  // namespace Tessel::Vela::Validation
