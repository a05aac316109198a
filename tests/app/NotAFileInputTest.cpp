// Every command that reads a file, given something that is not one — a folder, a FIFO nobody writes
// to, a device, a symbolic link loop — says so and exits 1 at once: no abort, no wait for a writer.
#include "support/CommandRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Tessel::Testing::RunToolboxCommand;

// Sets up, for each test, a temporary folder with inputs that exist as paths but can't be read as
// ordinary files, and removes it afterwards. The tests run toolbox commands on them under a time
// limit and check the exit status and the message.
class NotAFileInputTest : public ::testing::Test {
protected:
    NotAFileInputTest() {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("vela-not-a-file-" + std::to_string(random()));
        std::filesystem::create_directories(folder / "folder");
        // Opening a FIFO for reading normally blocks until someone opens it for writing, and
        // nobody does here, so a command that just opens its input would hang.
        EXPECT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
        // Each link points to the other, so resolving either one never reaches a file. A link can
        // be created before its target exists, which is why the first call works.
        std::filesystem::create_symlink(folder / "loop-b", folder / "loop-a");
        std::filesystem::create_symlink(folder / "loop-a", folder / "loop-b");
    }
    ~NotAFileInputTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    struct Input {
        std::string name;
        std::string path;
    };
    std::vector<Input> Inputs() const {
        return {{"a folder", (folder / "folder").string()},
                {"a FIFO", (folder / "fifo").string()},
                {"a device", "/dev/null"},
                {"a symbolic link loop", (folder / "loop-a").string()}};
    }

    std::filesystem::path folder;
};

TEST_F(NotAFileInputTest, EveryReaderRefusesItWithStatusOneWithoutBlocking) {
    // Only the frame command is given this path. It must not exist at the end, as the input is
    // refused before any output is made.
    const std::string out = (folder / "out.png").string();
    // FILE stands for the input under test.
    const std::vector<std::vector<std::string>> commands = {
        {"tva", "check", "FILE"},
        {"tva", "format", "FILE"},
        {"tva", "place", "FILE"},
        {"record", "format", "--kind", "resolve", "FILE"},
        {"record", "format", "--kind", "sidecar", "FILE"},
        {"record", "format", "--kind", "settings", "FILE"},
        {"record", "text", "FILE"},
        {"tfs", "info", "FILE"},
        {"tfs", "frame", "FILE", "--at", "0", "--out", out},
        {"localize", "FILE", "--user", "demo", "--app-id", "x"},
    };
    for (const Input& input : Inputs()) {
        // Taken by value, because FILE is replaced in the copy and the list is needed unchanged
        // for the next input.
        for (std::vector<std::string> arguments : commands) {
            std::string shown;
            for (std::string& argument : arguments) {
                if (argument == "FILE") argument = input.path;
                shown += argument + " ";
            }
            // The time limit turns a command that blocks into a failed check instead of a test
            // that never ends.
            const auto run = RunToolboxCommand(arguments, "", std::chrono::seconds(20));
            EXPECT_EQ(run.exitStatus, 1) << shown << "(" << input.name << "): " << run.err;
            EXPECT_NE(run.err.find(input.path), std::string::npos) << shown << ": the message names the input\n"
                                                                   << run.err;
            EXPECT_TRUE(run.out.empty()) << shown << ": " << run.out;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(NotAFileInputTest, ASummaryOfAFolderThatIsNotOneFails) {
    for (const Input& input : Inputs()) {
        // A folder is what this command expects, so only the other three inputs are wrong for it.
        if (input.name == "a folder") continue;
        const auto run = RunToolboxCommand({"results", "summary", input.path}, "", std::chrono::seconds(20));
        EXPECT_EQ(run.exitStatus, 1) << input.name << ": " << run.err;
        EXPECT_NE(run.err.find(input.path), std::string::npos) << run.err;
    }
}

TEST_F(NotAFileInputTest, NetworkSettingsFromAFifoAreRefused) {
    const std::string fifo = (folder / "fifo").string();
    // The settings file is an input as well, though it comes through an option. The message has to
    // say FIFO, so that the user learns what kind of thing was given.
    const auto run = RunToolboxCommand({"cloud", "services", "--user", "demo", "--network", fifo}, "password\n",
                                       std::chrono::seconds(20));
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("FIFO"), std::string::npos) << run.err;
}

}  // namespace
