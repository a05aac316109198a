// vela-toolbox --ui-script: a script of steps drives the app headless, and a step that fails ends the
// run with status 1 and a message naming the file, the line and the step.
#include "support/CommandRun.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Tessel::Testing::RunToolboxCommand;
using Tessel::Testing::TemporaryFolder;

// Writes a script with one JSON step per line, runs the toolbox headless on it and checks the
// dumps and messages that come back. The script lies in the same temporary folder that the run
// gets as its data directory. One test follows a script to its end, the other goes through scripts
// that must end with status 1.
class UiScriptCommand : public ::testing::Test {
protected:
    std::string Script(const std::string& steps) {
        const auto file = folder.path() / "steps.jsonl";
        // The file is closed at the end of this statement, before the run opens it. The fixed name
        // matters, as the failure messages are searched for it.
        std::ofstream(file) << steps;
        return file.string();
    }
    TemporaryFolder folder;
};

TEST_F(UiScriptCommand, StepsRunInOrderAndTheRunEndsWithTheScript) {
    const std::string script = Script(
        "# open the validation tool from the menu\n"
        "{\"waitActive\": \"Canvas/Buttons/ValidationButton\"}\n"
        "{\"dump\": true}\n"
        "{\"click\": \"Canvas/Buttons/ValidationButton\"}\n"
        "{\"waitScene\": \"ValidationTool\"}\n");
    auto run =
        RunToolboxCommand({"--headless", "--data-dir", folder.path().string(), "--ui-script", script, "--dump-ui"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // One dump from the step, one at exit.
    const auto newline = run.out.find('\n');
    // Without a newline, npos + 1 would wrap to 0 and the whole output would be taken for the
    // second dump.
    ASSERT_NE(newline, std::string::npos);
    // The dump step stands before the click, so it still shows the menu.
    EXPECT_EQ(nlohmann::json::parse(run.out.substr(0, newline))["scene"], "VelaToolBoxMenu");
    EXPECT_EQ(nlohmann::json::parse(run.out.substr(newline + 1))["scene"], "ValidationTool");
    EXPECT_NE(run.err.find("ui-script: line 4: click Canvas/Buttons/ValidationButton"), std::string::npos) << run.err;
}

// The dump step never turns what is not its file into one: a FIFO named as its file fails the step.
TEST_F(UiScriptCommand, ADumpIntoAFifoFailsTheStepAndLeavesTheFifo) {
    const std::string fifo = (folder.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string script = Script("{\"dump\": \"" + fifo + "\"}\n");
    const auto run = RunToolboxCommand({"--headless", "--data-dir", folder.path().string(), "--ui-script", script});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(":1: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("a FIFO, not a regular file"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(UiScriptCommand, FailuresNameTheFileTheLineAndTheStep) {
    // Messages start at the colon after the file name because the folder differs from run to run.
    // In the fourth row --frames 5 ends the run long before the 50 frames are waited. The last row
    // fixes only the position, leaving the JSON parser's wording open.
    const struct {
        std::string steps;
        std::vector<std::string> extra;
        std::string message;
    } cases[] = {
        {"{\"wait\": {\"frames\": 1}}\n{\"waitActive\": \"Canvas/Nowhere\", \"timeout\": 0.2}\n",
         {},
         ":2: wait until Canvas/Nowhere is active: timed out after 0.2 s"},
        {"{\"click\": \"Canvas/Title\"}\n",
         {},
         ":1: click Canvas/Title: neither the object nor one it lies on has a Button or Toggle"},
        {"{\"screenshot\": \"x.png\"}\n", {}, ":1: screenshot x.png: screenshots need the window"},
        {"{\"wait\": {\"frames\": 50}}\n",
         {"--frames", "5"},
         ":1: wait 50 frames: the run ended before the step was done"},
        {"{\"click\": }\n", {}, "steps.jsonl:1: "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"--headless", "--data-dir", folder.path().string(), "--ui-script",
                                           Script(c.steps)};
        // Extra options go after the shared ones; most rows have none.
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        auto run = RunToolboxCommand(arguments);
        EXPECT_EQ(run.exitStatus, 1) << c.steps;
        EXPECT_NE(run.err.find("steps.jsonl"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
