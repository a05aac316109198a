// What a synthetic recording contributes to a vela-localcloud world: the block it is made in, its tag
// map with ids no other block uses, and its mesh tile under the address the world lists — on small
// worlds written here, including the ones a map builder gets wrong.
#include "ArTestSupport.h"

#include "ar/synth/SyntheticRoomMesh.h"
#include "ar/synth/SyntheticWorld.h"
#include "ar/synth/SyntheticWorldTile.h"
#include "ar/synth/TagMapFile.h"
#include "base/AtomicFile.h"
#include "mapscene/TileMeshGlb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace Tessel::AR::Synth {
namespace {

constexpr const char* Services = R"([
  {"uuid": "other", "maps": [{"uuid": "elsewhere"}]},
  {"uuid": "lobby", "maps": [{"name": "no uuid"}, {"uuid": "atrium"}, {"uuid": "hall"}]}
])";

constexpr const char* Storages = R"([
  {"uuid": "store", "blocks": [
    {"uuid": "atrium", "name": "Atrium", "tvmUrl": "https://download.vela.example/tiles/atrium-tile.glb"},
    {"uuid": "hall", "name": "Hall", "tvmUrl": "https://download.vela.example/tiles/"},
    {"uuid": "attic", "tvmUrl": "https://download.vela.example/tiles/.."}
  ]}
])";

class SyntheticWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write("services.json", Services);
        Write("blockservices.json", Storages);
    }
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((folder / name).parent_path());
        Engine::WriteFileAtomically(folder / name, std::string_view(text));
    }
    const std::filesystem::path& world() const { return folder.path(); }

    Testing::TestFolder folder;
};

TEST_F(SyntheticWorldTest, TheTargetIsTheFirstMapWithAUuidOrTheOneNamed) {
    const SyntheticWorldTarget first = FindSyntheticWorldTarget(world(), "lobby");
    EXPECT_EQ(first.appId, "lobby");
    EXPECT_EQ(first.blockId, "atrium");
    EXPECT_EQ(first.blockName, "Atrium");
    const SyntheticWorldTarget named = FindSyntheticWorldTarget(world(), "lobby", "hall");
    EXPECT_EQ(named.blockId, "hall");
    EXPECT_EQ(named.blockName, "Hall");
    // A block no storage lists has no name, and a world without block storage still has the block.
    std::filesystem::remove(world() / "blockservices.json");
    EXPECT_EQ(FindSyntheticWorldTarget(world(), "other").blockName, "");
}

TEST_F(SyntheticWorldTest, AWorldWithoutTheServiceOrTheBlockIsRefusedWithTheReason) {
    struct Case {
        const char* name;
        const char* services;  // nullptr: no services.json
        const char* appId;
        const char* blockId;
        const char* reason;  // part of the message
    };
    const Case cases[] = {
        {"unknown service", Services, "nobody", "", "has no service nobody"},
        {"unknown block", Services, "lobby", "cellar", "has no map cellar"},
        {"no map with a uuid", R"([{"uuid": "lobby", "maps": [{"name": "x"}]}])", "lobby", "",
         "has no map with a uuid"},
        {"no maps", R"([{"uuid": "lobby", "maps": []}])", "lobby", "", "has no map"},
        {"services not a list", R"({"uuid": "lobby"})", "lobby", "", "not a list of services"},
        {"services not JSON", "[{", "lobby", "", "not JSON"},
        {"no services file", nullptr, "lobby", "", "services.json"},
        // A map uuid names files in the world: one that is no id would lead outside it.
        {"a uuid climbing out", R"([{"uuid": "lobby", "maps": [{"uuid": "../../x"}]}])", "lobby", "", "is not an id"},
        {"an absolute uuid", R"([{"uuid": "lobby", "maps": [{"uuid": "/tmp/x"}]}])", "lobby", "", "is not an id"},
        {"a hidden uuid", R"([{"uuid": "lobby", "maps": [{"uuid": ".x"}]}])", "lobby", "", "is not an id"},
        {"a uuid with a control character", "[{\"uuid\": \"lobby\", \"maps\": [{\"uuid\": \"a\\u0000b\"}]}]", "lobby",
         "", "is not an id"},
    };
    for (const Case& c : cases) {
        if (c.services) {
            Write("services.json", c.services);
        } else {
            std::filesystem::remove(world() / "services.json");
        }
        try {
            (void)FindSyntheticWorldTarget(world(), c.appId, c.blockId);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

TEST_F(SyntheticWorldTest, TagIdsAreTheLowestRunTheOtherBlocksTagMapsLeaveFree) {
    const SyntheticWorldTarget target = FindSyntheticWorldTarget(world(), "lobby");
    TagLayout layout;
    layout.count = 4;
    // A fresh world: ids from 0.
    EXPECT_EQ(PlanSyntheticTags(world(), target, layout, 3, 3).front().id, 0);
    // The other blocks' ids are taken; the block's own old map is replaced, so its ids are free again.
    TagMapFile::Write(world(), {"hall", LayTagsOnWalls({.count = 3, .firstId = 7}, 3, 3)});
    TagMapFile::Write(world(), {"elsewhere", LayTagsOnWalls({.count = 2, .firstId = 2}, 3, 3)});
    TagMapFile::Write(world(), {"atrium", LayTagsOnWalls({.count = 5, .firstId = 40}, 3, 3)});
    const auto tags = PlanSyntheticTags(world(), target, layout, 3, 3);
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_EQ(tags.front().id, 10);
    EXPECT_EQ(tags.back().id, 13);
    const auto written = WriteSyntheticTagMap(world(), target, tags);
    EXPECT_EQ(written, TagMapFile::PathFor(world(), "atrium"));
    EXPECT_EQ(*Engine::ReadFile(written), TagMapFile::ToJson({"atrium", tags}));
    // A gap that is wide enough is taken, below the others: planning the block again gives the ids it
    // had while the other blocks keep theirs.
    layout.count = 2;
    EXPECT_EQ(PlanSyntheticTags(world(), target, layout, 3, 3).front().id, 0);
    layout.count = 3;
    EXPECT_EQ(PlanSyntheticTags(world(), target, layout, 3, 3).front().id, 4);
}

TEST_F(SyntheticWorldTest, ATagMapReadsBackAsItWasWritten) {
    const std::vector<SyntheticTag> tags = LayTagsOnWalls({.count = 6, .firstId = 11, .size = 0.25f}, 3, 2);
    const std::filesystem::path file = TagMapFile::Write(world(), {"atrium", tags});
    const TagMap read = TagMapFile::Read(file);
    EXPECT_EQ(read.blockId, "atrium");
    ASSERT_EQ(read.tags.size(), tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(read.tags[i].id, tags[i].id);
        EXPECT_FLOAT_EQ(read.tags[i].size, tags[i].size);
        EXPECT_LT(glm::length(read.tags[i].poseInMap.position - tags[i].poseInMap.position), 1e-5f);
        EXPECT_GT(std::abs(glm::dot(read.tags[i].poseInMap.rotation, tags[i].poseInMap.rotation)), 0.99999f);
    }
    for (const char* text : {R"({"blockId": "hall"})", R"({"blockId": "hall", "tags": [{"id": 1, "size": 0.3,
        "pose": [1, 0, 0]}]})",
                             "not json"}) {
        Write("tags/hall.json", text);
        EXPECT_THROW((void)TagMapFile::Read(world() / "tags" / "hall.json"), std::runtime_error) << text;
    }
}

TEST_F(SyntheticWorldTest, ABlockIdThatIsNoIdNamesNoTagMap) {
    EXPECT_EQ(TagMapFile::PathFor(world(), "atrium-1_B"), world() / "tags" / "atrium-1_B.json");
    for (const char* id : {"", "../secrets", "/etc/passwd", "a/b", ".hidden", "a b", "a\\b"}) {
        EXPECT_THROW((void)TagMapFile::PathFor(world(), id), std::runtime_error) << id;
    }
    EXPECT_THROW((void)TagMapFile::PathFor(world(), std::string(129, 'a')), std::runtime_error);
}

TEST_F(SyntheticWorldTest, AnotherBlocksFileThatIsNoTagMapIsRefusedByName) {
    const SyntheticWorldTarget target = FindSyntheticWorldTarget(world(), "lobby");
    for (const char* text : {R"({"blockId": "hall"})", R"({"tags": [{"id": "seven"}]})", "not json"}) {
        Write("tags/hall.json", text);
        try {
            (void)PlanSyntheticTags(world(), target, {}, 3, 3);
            ADD_FAILURE() << text << ": accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("hall.json"), std::string::npos) << error.what();
        }
    }
}

TEST_F(SyntheticWorldTest, TheTileGoesUnderTheFileNameOfTheListedAddressOnly) {
    const auto tile = WriteSyntheticTile(world(), FindSyntheticWorldTarget(world(), "lobby"));
    ASSERT_TRUE(tile.has_value());
    EXPECT_EQ(*tile, world() / "tiles" / "atrium-tile.glb");
    const std::string bytes = *Engine::ReadFile(*tile);
    const auto mesh = MapScene::ReadGlbTile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_EQ(mesh.triangles.size(), BuildRoomMesh(SyntheticRoom{}).triangles.size());
    // An address ending in a slash or "..", a block without an address, or no block storage: no tile.
    for (const char* block : {"hall", "attic", "elsewhere"}) {
        EXPECT_FALSE(WriteSyntheticTile(world(), {"lobby", block, ""}).has_value()) << block;
    }
    std::filesystem::remove(world() / "blockservices.json");
    EXPECT_FALSE(WriteSyntheticTile(world(), {"lobby", "atrium", ""}).has_value());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(world() / "tiles"), {}), 1);
}

}  // namespace
}  // namespace Tessel::AR::Synth
