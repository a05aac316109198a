// The desk replay's tile line says what became of the map's mesh tiles: none given (and how to give
// them), the service's maps being listed, loaded and failed counts, a listing that failed.
#include "framestream/deskreplay/ReplayTiles.h"

#include "base/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/StepUntil.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace Tessel::Engine;
using Tessel::Vela::Validation::ReplayTiles;

class ReplayTilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEchoToStandardError(false);
        GameObject* object = GameObject::Create("TileStatus");
        object->AddComponent<RectTransform>();
        status = object->AddComponent<Text>("");
        tiles.Bind(status);
    }
    void TearDown() override { Log::SetEchoToStandardError(true); }

    EngineScope engine;
    Text* status = nullptr;
    ReplayTiles tiles;
};

TEST_F(ReplayTilesTest, WithoutTilesTheLineSaysNoneWasGivenAndHow) {
    tiles.ShowStatus();
    EXPECT_EQ(status->text(), ReplayTiles::NoTilesText);
    EXPECT_NE(status->text().find("--tile"), std::string::npos);
}

TEST_F(ReplayTilesTest, GivenFilesAreCountedLoadedOrFailed) {
    Tessel::Testing::TemporaryFolder folder;
    std::ofstream(folder.path() / "block-1.glb") << "not a tile";
    tiles.LoadFiles({(folder.path() / "block-1.glb").string(), (folder.path() / "missing.glb").string()});
    tiles.ShowStatus();
    EXPECT_EQ(status->text(), "地图网格：已加载 0/2，2 个无法获取");
}

TEST_F(ReplayTilesTest, WhileTheServiceIsAskedTheLineSaysSoThenThatTheListingFailed) {
    Tessel::Vela::Service::CLSInfo service;
    service.AppID = "app-1";
    service.ServerAddress = "https://127.0.0.1:1/localize/app-1";
    service.Access.APIKey = "key-1";
    service.Access.APISecret = "secret";
    Tessel::Vela::Service::NetworkSettings network = Tessel::Vela::Service::NetworkSettings::Defaults();
    network.connectTo = {"::127.0.0.1:1"};  // every host: a port nothing listens on
    tiles.Download(service, network, [](Tessel::MapScene::TileMeshHolder*) {});
    EXPECT_EQ(status->text(), ReplayTiles::ListingText);
    ASSERT_TRUE(Tessel::Testing::StepUntil([&] { return tiles.listingFailedOnce(); }));
    EXPECT_EQ(status->text(), "地图网格：已加载 0/0，无法列出服务的地图");
}

}  // namespace
