// Shared pieces of the annotation loader tests: a fresh engine with a block holder, makers that record
// what they were asked for, a log capture, and decoding of document text written in the tests.
#pragma once

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "mapscene/AnnotationNode.h"
#include "mapscene/BlockHolder.h"
#include "validation/loaders/AnnotationMakers.h"
#include "validation/tva/TvaDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Tessel::Vela::Validation::LoaderTest {

// One call of the node maker, kept so that a test can compare the arguments the loader passed.
struct NodeRequest {
    std::string name;
    MapScene::GeometryType geometry;
    Optional<std::string> featureType;
};

class LoaderFixture : public ::testing::Test {
protected:
    // The echo setting outlives a single test, so the destructor switches it on again, whatever it
    // was before.
    LoaderFixture() { Engine::Log::SetEchoToStandardError(false); }
    ~LoaderFixture() override { Engine::Log::SetEchoToStandardError(true); }

    // Ownership moves only after the cast has succeeded: on a mismatch the first pointer still
    // owns the document and frees it during the throw. The release and the new pointer then hand
    // over the same object.
    template <class TvaType> static std::unique_ptr<TvaType> Decode(const std::string& text) {
        std::unique_ptr<Tva::ITva> decoded = Tva::TvaDecoder::Decode(text);
        auto* typed = dynamic_cast<TvaType*>(decoded.get());
        if (typed == nullptr) throw std::runtime_error("document of another version");
        decoded.release();
        return std::unique_ptr<TvaType>(typed);
    }

    // The object gets a fixed name instead of the requested one, so a test can tell whether the
    // loader renames it. The function captures this fixture and must not outlive it.
    BoxMaker Boxes() {
        return [this](const std::string& name) {
            boxNames.push_back(name);
            return Engine::GameObject::Create("box from maker");
        };
    }
    NodeMaker Nodes() {
        return [this](const std::string& name, MapScene::GeometryType geometry, const Optional<std::string>& feature) {
            nodeRequests.push_back({name, geometry, feature});
            return Engine::GameObject::Create(name);
        };
    }
    RouteMaker Routes() {
        return [this](bool directed) {
            routeRequests.push_back(directed);
            return Engine::GameObject::Create(directed ? "DirectedRoute" : "UnDirectedRoute");
        };
    }

    std::vector<MapScene::AnnotationNode*> PlacedNodes() { return holder->BlockRoot()->AnnotationNodes(); }

    // Members are initialised in declaration order, and the holder below creates a game object, so
    // the engine has to come first. It is then also destroyed last.
    Engine::EngineScope engine;
    Engine::LogCapture log;
    // A plain pointer that the fixture does not delete; it is valid only while the engine's
    // objects exist.
    MapScene::BlockHolder* holder = Engine::GameObject::Create("MapHolder")->AddComponent<MapScene::BlockHolder>();
    std::vector<std::string> boxNames;
    std::vector<NodeRequest> nodeRequests;
    std::vector<bool> routeRequests;
};

// Ids used throughout the loader tests.
inline constexpr const char* BlockA = "aaaaaaaa-0000-0000-0000-000000000001";
inline constexpr const char* BlockB = "bbbbbbbb-0000-0000-0000-000000000002";
// The 0.3 document leaves this id out, which makes it the unknown block there.
inline constexpr const char* BlockC = "cccccccc-0000-0000-0000-000000000003";
inline constexpr const char* Node1 = "11111111-0000-0000-0000-000000000001";
inline constexpr const char* Node2 = "22222222-0000-0000-0000-000000000002";
inline constexpr const char* Node3 = "33333333-0000-0000-0000-000000000003";
inline constexpr const char* Route1 = "44444444-0000-0000-0000-000000000001";
inline constexpr const char* Route2 = "55555555-0000-0000-0000-000000000002";

}  // namespace Tessel::Vela::Validation::LoaderTest
