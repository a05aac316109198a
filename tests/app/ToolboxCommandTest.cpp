#include "support/CommandRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

using Tessel::Testing::RunToolboxCommand;

// Collects the names of active objects that carry a Button control. A set makes the order of the
// dump irrelevant and counts an object with several such controls once.
std::set<std::string> ActiveButtons(const std::string& dump) {
    std::set<std::string> names;
    const auto document = nlohmann::json::parse(dump);
    for (const auto& object : document["objects"]) {
        for (const auto& control : object["controls"]) {
            if (control["type"] == "Button" && object["active"] == true) names.insert(object["name"]);
        }
    }
    return names;
}

TEST(ToolboxCommand, DumpShowsTheMenuButtonsOfTheDesktop) {
    auto run = RunToolboxCommand({"--headless", "--frames", "3", "--dump-ui"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["scene"], "VelaToolBoxMenu");
    EXPECT_EQ(ActiveButtons(run.out), (std::set<std::string>{"FrameStreamRecordButton", "ValidationButton"}));
    // The plain window is a player: no desk replay entry, but it says how to replay at a desk.
    EXPECT_NE(run.out.find("vela-toolbox play 录制.tfs\\n或以 --platform LinuxEditor 启动"), std::string::npos)
        << run.out;
}

TEST(ToolboxCommand, AndroidShowsTheGlassesButtonsToo) {
    auto run = RunToolboxCommand({"--headless", "--frames", "3", "--dump-ui", "--platform", "Android"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ActiveButtons(run.out), (std::set<std::string>{"FrameStreamRecordButton", "NrealFrameStreamRecordButton",
                                                             "RokidFrameStreamRecordButton", "ValidationButton"}));
}

// Where the app plays the authoring editor, the menu also offers the desk replay.
TEST(ToolboxCommand, TheEditorsMenuOffersTheDeskReplayToo) {
    auto run = RunToolboxCommand({"--headless", "--frames", "3", "--dump-ui", "--platform", "LinuxEditor"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ActiveButtons(run.out),
              (std::set<std::string>{"FrameStreamRecordButton", "ValidationButton", "DeskReplayButton"}));
    EXPECT_EQ(run.out.find("vela-toolbox play 录制.tfs"), std::string::npos) << run.out;  // the entry is there
}

TEST(ToolboxCommand, OpensTheNamedScene) {
    auto run = RunToolboxCommand({"--headless", "--frames", "2", "--dump-ui", "--scene", "ValidationTool"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["scene"], "ValidationTool");
}

// The AR validation scene on a machine without a camera: the session's overlay says, in the screen's
// language, that there is no frame source and how to get one; with `auto`, which source it took.
TEST(ToolboxCommand, TheValidationScenesOverlaySaysWhichFrameSourceItHasOrHowToGetOne) {
    const auto data = std::filesystem::temp_directory_path() / ("vela-frame-source-" + std::to_string(getpid()));
    const struct {
        const char* source;
        const char* overlay;
    } cases[] = {{"camera", "没有画面来源（未找到摄像头）：用 --frame-source synthetic 打开合成画面"},
                 {"auto", "未找到摄像头，使用 Synthetic 画面"}};
    for (const auto& c : cases) {
        const auto run = RunToolboxCommand({"--headless", "--frames", "10", "--dump-ui", "--scene", "ValidationToolAR",
                                            "--frame-source", c.source, "--data-dir", data.string()});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(nlohmann::json::parse(run.out)["overlay"], nlohmann::json::array({c.overlay})) << c.source;
    }
    std::filesystem::remove_all(data);
}

// One row of the table below: what to pass, the exit status to expect, and a piece of text that
// stderr must contain.
struct BadArguments {
    std::vector<std::string> arguments;
    int status;
    std::string message;
};

class ToolboxBadArguments : public ::testing::TestWithParam<BadArguments> {};

TEST_P(ToolboxBadArguments, PrintAClearErrorAndExitWithItsStatus) {
    auto run = RunToolboxCommand(GetParam().arguments);
    EXPECT_EQ(run.exitStatus, GetParam().status);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToolboxBadArguments,
    ::testing::Values(
        BadArguments{{"--frames", "0", "--headless"}, 2, "at least 1"},
        BadArguments{{"--frames", "many"}, 2, "at least 1"}, BadArguments{{"--no-such-option"}, 2, "--no-such-option"},
        // A name that names nothing is a usage error that lists what there is.
        BadArguments{{"--headless", "--frames", "1", "--scene", "Nowhere"},
                     2,
                     "no scene named \"Nowhere\"; one of: FrameStreamPlayback, "},
        BadArguments{{"--headless", "--frames", "1", "--scene", "Nowhere"}, 2, "VelaToolBoxMenu"},
        BadArguments{{"--headless", "--frames", "1", "--platform", "Amiga"}, 2, "unknown platform Amiga; one of: "},
        BadArguments{{"--headless", "--frames", "1", "--platform", "Amiga"}, 2, "LinuxEditor"},
        BadArguments{
            {"--headless", "--frames", "1", "--screenshot", "/tmp/never.png"}, 2, "--screenshot needs the window"},
        // The window no smaller than the desk screens are laid out for, in either shape.
        BadArguments{{"--headless", "--frames", "1", "--window", "640x360"}, 2, "at least 540x960 or 960x540"},
        BadArguments{{"--headless", "--frames", "1", "--window", "960x539"}, 2, "not 960x539"},
        BadArguments{{"--headless", "--frames", "1", "--window", "wide"}, 2, "must be WIDTHxHEIGHT"}));

TEST(ToolboxCommand, UnusableNetworkSettingsAreRefusedWhileTheArgumentsAreRead) {
    const auto file = std::filesystem::temp_directory_path() / ("vela-network-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << R"({"caFile": 7})";
    auto run = RunToolboxCommand({"--network", file.string(), "--headless", "--frames", "1"});
    std::filesystem::remove(file);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("--network"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("caFile"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("--network: --network"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
}

TEST(ToolboxCommand, EveryCommandStatesItsExitRuleInItsHelp) {
    // The empty first entry stands for the toolbox itself without a sub-command. A new command has
    // to be added here to be covered.
    const std::vector<std::vector<std::string>> commands = {
        {},
        {"tva", "check"},
        {"tva", "format"},
        {"tva", "place"},
        {"cloud", "services"},
        {"cloud", "annotations"},
        {"cloud", "blocks"},
        {"cloud", "download"},
        {"record", "format"},
        {"record", "text"},
        {"results", "summary"},
        {"tfs", "info"},
        {"tfs", "frame"},
        {"tfs", "synth"},
        {"localize"},
        {"play"},
        {"regress"},
    };
    // Taken by value because --help is added to it, while the list itself is const.
    for (std::vector<std::string> command : commands) {
        command.push_back("--help");
        const auto run = Tessel::Testing::RunToolboxCommand(command);
        EXPECT_EQ(run.exitStatus, 0) << command.front();
        EXPECT_NE(run.out.find("Exit status: 0 "), std::string::npos)
            << (command.size() > 1 ? command[0] + " " + command[1] : "vela-toolbox") << " --help:\n"
            << run.out;
    }
}

}  // namespace
