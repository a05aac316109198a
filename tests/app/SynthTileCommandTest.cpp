// tfs synth --world writes the synthetic room as the located block's mesh tile, under the file name
// of the tile address the world lists for that block.
#include "mapscene/TileMeshGlb.h"
#include "support/CommandRun.h"
#include "support/LocalCloudProcess.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

constexpr const char* Lobby = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";

TEST(SynthTileCommand, WritesTheRoomAsTheTileOfTheLocatedBlock) {
    Tessel::Testing::TemporaryFolder folder;
    const auto world = folder / "world";
    std::filesystem::copy(Tessel::Vela::Testing::LocalCloudProcess::SampleWorld(), world,
                          std::filesystem::copy_options::recursive);
    const auto run = Tessel::Testing::RunToolboxCommand({"tfs", "synth", "--out", (folder / "walk.tfs").string(),
                                                         "--seconds", "0.5", "--fps", "4", "--size", "64x48", "--world",
                                                         world.string(), "--app-id", Lobby});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto summary = nlohmann::json::parse(run.out);
    const std::filesystem::path tile = summary["tile"].get<std::string>();
    EXPECT_EQ(tile, world / "tiles" / "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01.glb");
    const std::string bytes = Tessel::Testing::ReadWholeFile(tile);
    const auto mesh =
        Tessel::MapScene::ReadGlbTile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_GT(mesh.triangles.size(), 100u);
    // The sample world ships the tile this code writes (scripts/make-sample-world.sh).
    EXPECT_EQ(Tessel::Testing::ReadWholeFile(Tessel::Vela::Testing::LocalCloudProcess::SampleWorld() / "tiles" /
                                             tile.filename()),
              bytes);
}

}  // namespace
