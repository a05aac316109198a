// The sample world as shipped: its generated files (the tag maps of the "Lobby" service's blocks and
// the mesh tile of every block) are exactly what scripts/make-sample-world.sh writes with the
// toolbox's own code, so a change of that code cannot leave the shipped world behind unnoticed; and
// the live synthetic walk's walls are the tags of the service's first block.
#include "ar/synth/SyntheticFrameSource.h"
#include "ar/synth/SyntheticRoom.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "support/CommandRun.h"
#include "support/LocalCloudProcess.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every file below `folder`, by its path relative to it, with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = Tessel::Testing::ReadWholeFile(entry.path());
    }
    return files;
}

TEST(SampleWorld, ItsTagMapsAndTilesAreWhatTheGeneratorWrites) {
    Tessel::Testing::TemporaryFolder folder;
    const fs::path shipped = Tessel::Vela::Testing::LocalCloudProcess::SampleWorld();
    const fs::path world = folder / "world";
    fs::copy(shipped, world, fs::copy_options::recursive);
    fs::remove_all(world / "tags");
    fs::remove_all(world / "tiles");
    const std::string command = "VELA_TOOLBOX='" + std::string(VELA_TOOLBOX_EXE) + "' '" + VELA_SOURCE_DIR +
                                "/scripts/make-sample-world.sh' '" + world.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    for (const char* part : {"tags", "tiles"}) {
        SCOPED_TRACE(part);
        const auto expected = FilesBelow(world / part);
        const auto actual = FilesBelow(shipped / part);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(actual.size(), expected.size());
        for (const auto& [name, bytes] : expected) {
            ASSERT_TRUE(actual.contains(name)) << name << " is not shipped: run scripts/make-sample-world.sh";
            EXPECT_TRUE(actual.at(name) == bytes) << name << " differs: run scripts/make-sample-world.sh";
        }
    }
}

TEST(SampleWorld, TheLiveWalksWallsAreTheTagsOfTheLobbysFirstBlock) {
    const json map = json::parse(std::ifstream(Tessel::Vela::Testing::LocalCloudProcess::SampleWorld() / "tags" /
                                               "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01.json"));
    Tessel::Engine::EngineScope engine;
    const auto& walk =
        *Tessel::Engine::GameObject::Create("Walk")->AddComponent<Tessel::AR::Synth::SyntheticFrameSource>();
    ASSERT_EQ(map["tags"].size(), walk.Options.tags.size());
    for (std::size_t i = 0; i < walk.Options.tags.size(); ++i) {
        EXPECT_EQ(map["tags"][i]["id"], walk.Options.tags[i].id);
        EXPECT_NEAR(map["tags"][i]["size"].get<double>(), walk.Options.tags[i].size, 1e-6);
    }
}

// Every block of the world is served as the synthetic room (tfs tiles), so an annotation placed in
// a block and meant to be seen and walked to there lies inside that room: off its walls, between its
// floor and its ceiling. Each document a set of the Lobby service names is placed by the toolbox's
// loader (tva place) and each block's node taken back into its block's frame.
TEST(SampleWorld, TheLobbysAnnotationsLieInsideTheRoomsOfTheirBlocks) {
    const fs::path world = Tessel::Vela::Testing::LocalCloudProcess::SampleWorld();
    const Tessel::AR::Synth::SyntheticRoom room;
    constexpr float Margin = 0.1f;  // metres off a wall, so that the wall hides no part of a marker
    std::set<std::string> documents;
    const json sets = json::parse(std::ifstream(world / "annotations.json"));
    for (const json& set : sets) {
        if (set["appId"] == "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60") documents.insert(set["document"]);
    }
    ASSERT_FALSE(documents.empty());
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        // The block each annotation of the document hangs from (none for a world parent).
        std::map<std::string, std::string> parentOf;
        const json text = json::parse(std::ifstream(world / document));
        for (const json& annotation : text["annotations"]) {
            const json& parent = annotation.value("parent", json::object());
            if (parent.contains("id")) parentOf[annotation["id"]] = parent["id"];
        }
        const auto run = Tessel::Testing::RunToolboxCommand({"tva", "place", (world / document).string()});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const json placed = json::parse(run.out);
        std::map<std::string, std::pair<glm::vec3, glm::quat>> blocks;
        for (const json& block : placed["blocks"]) {
            const json& p = block["position"];
            const json& q = block["rotation"];
            blocks[block["id"]] = {glm::vec3(p[0], p[1], p[2]), glm::quat(q[3], q[0], q[1], q[2])};
        }
        std::size_t checked = 0;
        for (const json& node : placed["nodes"]) {
            const auto parent = parentOf.find(node["id"]);
            if (parent == parentOf.end()) continue;
            ASSERT_TRUE(blocks.contains(parent->second)) << node.dump();
            ASSERT_TRUE(fs::exists(world / "tiles" / (parent->second + ".glb"))) << parent->second;
            const auto& [origin, rotation] = blocks.at(parent->second);
            const json& p = node["position"];
            const glm::vec3 local = glm::inverse(rotation) * (glm::vec3(p[0], p[1], p[2]) - origin);
            const std::string name = node["name"];
            EXPECT_LT(std::abs(local.x), room.halfWidth - Margin) << name << " at x " << local.x;
            EXPECT_LT(std::abs(local.z), room.halfDepth - Margin) << name << " at z " << local.z;
            EXPECT_GE(local.y, 0.0f) << name << " at y " << local.y;
            EXPECT_LT(local.y, room.height) << name << " at y " << local.y;
            ++checked;
        }
        EXPECT_GT(checked, 0u);
    }
}

}  // namespace
