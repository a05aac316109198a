// The sample world as shipped: its generated files (the tag maps of the "Lobby" service's blocks and
// the mesh tile of every block) are exactly what scripts/make-sample-world.sh writes with the
// toolbox's own code, so a change of that code cannot leave the shipped world behind unnoticed; and
// the live synthetic walk's walls are the tags of the service's first block.
#include "ar/synth/SyntheticFrameSource.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "support/CommandRun.h"
#include "support/LocalCloudProcess.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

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

}  // namespace
