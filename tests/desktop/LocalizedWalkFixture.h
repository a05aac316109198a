// The fixture of the desk replay's window tests: on a private Xvfb display, a synthetic walk written
// into a copy of the sample world (world/) and localized against vela-localcloud on that world with
// its results saved (walk.tfs, results/), ready for `vela-toolbox play`.
#pragma once

#include "XvfbDisplay.h"

#include "support/CommandRun.h"
#include "support/LocalCloudProcess.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace Tessel::Testing {

class LocalizedWalkTest : public ::testing::Test {
protected:
    static constexpr const char* Lobby = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";

    void SetUp() override {
        VELA_REQUIRE_DISPLAY();
        std::filesystem::copy(Vela::Testing::LocalCloudProcess::SampleWorld(), world(),
                              std::filesystem::copy_options::recursive);
        const auto synth =
            RunToolboxCommand({"tfs", "synth", "--out", recording().string(), "--seconds", "2", "--fps", "5", "--size",
                               "320x240", "--world", world().string(), "--app-id", Lobby});
        ASSERT_EQ(synth.exitStatus, 0) << synth.err;
        Vela::Testing::LocalCloudProcess::Options options;
        options.World = world();
        Vela::Testing::LocalCloudProcess cloud(options);
        const auto network = folder.path() / "network.json";
        std::ofstream(network)
            << nlohmann::json{{"caFile", cloud.CaPath().string()}, {"connectTo", {cloud.ConnectTo()}}}.dump();
        const auto localize = RunToolboxCommand({"localize", recording().string(), "--user", "demo", "--app-id", Lobby,
                                                 "--network", network.string(), "--results", results().string()},
                                                "vela-demo\n");
        ASSERT_EQ(localize.exitStatus, 0) << localize.err;
    }

    std::filesystem::path world() const { return folder.path() / "world"; }
    std::filesystem::path recording() const { return folder.path() / "walk.tfs"; }
    std::filesystem::path results() const { return folder.path() / "results"; }
    // Where a run keeps its pictures: VELA_SCREENSHOT_DIR when set (to look at them), else the test's folder.
    std::filesystem::path Picture(const std::string& name) const {
        const char* keep = std::getenv("VELA_SCREENSHOT_DIR");
        return (keep ? std::filesystem::path(keep) : folder.path()) / name;
    }

    TemporaryFolder folder;
};

}  // namespace Tessel::Testing
