// Map mesh tiles: the addresses the world's blocks list are served from the world's tiles folder;
// anything else is not found, including names that try to leave the folder. The sample world serves a
// tile at every address it lists.
#include "CloudTestSupport.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

constexpr const char* ListedTile = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01.glb";
constexpr const char* MissingTile = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a02.glb";

class TileTest : public InProcessCloud {
protected:
    void SetUp() override {
        std::filesystem::create_directories(world.Folder() / "tiles");
        std::ofstream(world.Folder() / "tiles" / ListedTile, std::ios::binary) << "glTF tile bytes";
        std::ofstream(world.Folder() / "tiles" / "unlisted.glb", std::ios::binary) << "not in any block";
        std::ofstream(world.Folder() / "secret.txt", std::ios::binary) << "outside the tiles folder";
        std::filesystem::remove(world.Folder() / "tiles" / MissingTile);  // listed, but its file is gone
        ServerOptions options;
        options.WorldFolder = world.Folder();
        StartServer(options);
    }
    static std::string Tile(const std::string& name) { return "https://download.vela.example/tiles/" + name; }
    WorldCopy world;
};

TEST_F(TileTest, AListedTileIsServedAsGltfBinary) {
    const HttpResult result = client->Get(Tile(ListedTile));
    EXPECT_EQ(result.Status, 200);
    EXPECT_EQ(result.Body, "glTF tile bytes");
}

TEST_F(TileTest, UnlistedMissingOrEscapingNamesAreNotFound) {
    for (const std::string& name : {std::string("unlisted.glb"), std::string(MissingTile),
                                    std::string("..%2Fsecret.txt"), std::string("../secret.txt")}) {
        EXPECT_EQ(client->Get(Tile(name)).Status, 404) << name;
    }
}

class SampleWorldTileTest : public InProcessCloud {
protected:
    void SetUp() override {
        ServerOptions options;
        options.WorldFolder = SampleWorldFolder();  // as it is checked out
        StartServer(options);
    }
};

TEST_F(SampleWorldTileTest, EveryBlockAndClusterMapServesAGltfTile) {
    const auto storages = nlohmann::json::parse(std::ifstream(SampleWorldFolder() / "blockservices.json"));
    std::vector<std::string> addresses;
    for (const auto& storage : storages) {
        for (const auto& block : storage["blocks"]) {
            addresses.push_back(block["tvmUrl"]);
            for (const auto& map : block.value("clusterMaps", nlohmann::json::array()))
                addresses.push_back(map["tvmUrl"]);
        }
    }
    ASSERT_GE(addresses.size(), 9u);
    for (const std::string& address : addresses) {
        const HttpResult result = client->Get(address);
        EXPECT_EQ(result.Status, 200) << address;
        EXPECT_EQ(result.Body.substr(0, 4), "glTF") << address;  // a binary glTF's magic
    }
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
