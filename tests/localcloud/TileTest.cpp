// Map mesh tiles: the addresses the world's blocks list are served from the world's tiles folder;
// anything else is not found, including names that try to leave the folder.
#include "CloudTestSupport.h"

#include <fstream>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

constexpr const char* ListedTile = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01.glb";

class TileTest : public InProcessCloud {
protected:
    void SetUp() override {
        std::filesystem::create_directories(world.Folder() / "tiles");
        std::ofstream(world.Folder() / "tiles" / ListedTile, std::ios::binary) << "glTF tile bytes";
        std::ofstream(world.Folder() / "tiles" / "unlisted.glb", std::ios::binary) << "not in any block";
        std::ofstream(world.Folder() / "secret.txt", std::ios::binary) << "outside the tiles folder";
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
    for (const std::string name :
         {"unlisted.glb", "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a02.glb", "..%2Fsecret.txt", "../secret.txt"}) {
        EXPECT_EQ(client->Get(Tile(name)).Status, 404) << name;
    }
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
