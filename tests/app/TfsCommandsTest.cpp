// vela-toolbox tfs synth | info | frame, end to end.
#include "support/CommandRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using nlohmann::json;
using Tessel::Testing::RunToolboxCommand;

// Gives each test a new folder with a random name, so tests running at the same time cannot meet,
// and removes it afterwards even if the test failed.
class TfsCommandsTest : public ::testing::Test {
protected:
    TfsCommandsTest() {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("vela-tfs-cli-" + std::to_string(random()));
        std::filesystem::create_directories(folder);
    }
    ~TfsCommandsTest() override {
        // With an error_code a failed removal is ignored instead of throwing from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    // Makes the recording the other commands read: 1 second at 10 frames a second, so 10 frames,
    // with its sidecar beside it. The ASSERT only leaves this helper; the calling test goes on and
    // then fails at its own checks.
    void Synthesize(const std::string& stream) {
        const auto run =
            RunToolboxCommand({"tfs", "synth", "--out", stream, "--seconds", "1", "--fps", "10", "--size", "64x48"});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const json summary = json::parse(run.out);
        EXPECT_EQ(summary["frames"], 10);
        EXPECT_EQ(summary["sidecar"], stream + ".json");
    }
    std::filesystem::path folder;
};

TEST_F(TfsCommandsTest, InfoDescribesASyntheticRecordingAndItsSidecar) {
    const std::string stream = Path("walk.tfs");
    Synthesize(stream);
    const auto run = RunToolboxCommand({"tfs", "info", stream});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json info = json::parse(run.out);
    EXPECT_EQ(info["frames"], 10);
    // Duration is the time of the last frame, not the count times the interval: 10 frames 0.1 s
    // apart start at 0.0 and end at 0.9.
    EXPECT_NEAR(info["duration"].get<double>(), 0.9, 1e-9);
    EXPECT_EQ(info["resolution"], "64x48");
    EXPECT_EQ(info["index"], "intact");
    EXPECT_EQ(info["groundTruth"], true);
    EXPECT_EQ(info["sidecar"]["present"], true);
    EXPECT_EQ(info["sidecar"]["valid"], true);
    EXPECT_EQ(info["sidecar"]["entries"], 10);
    EXPECT_EQ(info["sidecar"]["vioDevice"], "MotionTracker");
}

TEST_F(TfsCommandsTest, InfoOfACutFileSaysItWasRecovered) {
    const std::string stream = Path("cut.tfs");
    Synthesize(stream);
    // Cutting 2000 bytes off the end costs the file its index and the last of its 10 frames. The
    // command must still succeed, with the 9 frames it can recover and a reason.
    std::filesystem::resize_file(stream, std::filesystem::file_size(stream) - 2000);
    // Removed so that the same run also shows how a recording without a sidecar is described.
    std::filesystem::remove(stream + ".json");
    const auto run = RunToolboxCommand({"tfs", "info", stream});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json info = json::parse(run.out);
    EXPECT_EQ(info["index"], "recovered");
    EXPECT_EQ(info["recovered"], true);
    EXPECT_EQ(info["frames"], 9);
    EXPECT_FALSE(info["recoveryReason"].get<std::string>().empty());
    EXPECT_EQ(info["sidecar"]["present"], false);
}

// One bad frame is one bad frame: with the index intact or without it, it is left out with a count.
TEST_F(TfsCommandsTest, InfoLeavesOutABadFirstFrameWithACountOnBothPaths) {
    const std::string stream = Path("bad-first.tfs");
    Synthesize(stream);
    std::vector<char> bytes(std::filesystem::file_size(stream));
    std::ifstream(stream, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::string_view view(bytes.data(), bytes.size());
    const std::size_t firstFrame = view.find("FRAM");
    ASSERT_NE(firstFrame, std::string_view::npos);
    bytes[firstFrame + 40] ^= 0x5A;  // inside its pose: the checksum fails
    for (const bool cut : {false, true}) {
        const std::size_t size = bytes.size() - (cut ? 24 : 0);  // without its tail, the index is lost
        std::ofstream(stream, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(size));
        const auto run = RunToolboxCommand({"tfs", "info", stream});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const json info = json::parse(run.out);
        EXPECT_EQ(info["recovered"], cut);
        EXPECT_EQ(info["frames"], 9) << run.out;
        EXPECT_EQ(info["malformedFrames"], 1) << run.out;
        EXPECT_NE(info["firstMalformed"].get<std::string>().find("checksum"), std::string::npos) << run.out;
        EXPECT_EQ(info["resolution"], "64x48");
    }
}

TEST_F(TfsCommandsTest, FrameWritesThePictureShownAtThatTime) {
    const std::string stream = Path("walk.tfs");
    Synthesize(stream);
    const std::string png = Path("frame.png");
    // Frames stand at 0.0, 0.1 and so on. 0.55 lies between frame 5 at 0.5 and frame 6 at 0.6, and
    // the earlier one is still on show, so rounding up would be wrong.
    const auto run = RunToolboxCommand({"tfs", "frame", stream, "--at", "0.55", "--out", png});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json result = json::parse(run.out);
    EXPECT_EQ(result["frame"], 5);
    EXPECT_EQ(result["width"], 64);
    EXPECT_EQ(result["height"], 48);
    std::ifstream in(png, std::ios::binary);
    // Filled with zeros, so a missing or empty file fails the comparison. A PNG file starts with
    // one byte that is not text, followed by the letters PNG, hence the offset of 1.
    char signature[8] = {};
    in.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

// A writer never turns what is not its file into one: neither the picture nor the recording replaces
// a FIFO named as the output.
TEST_F(TfsCommandsTest, OutputsThatAreNotRegularFilesAreRefusedAndLeftAsTheyAre) {
    const std::string stream = Path("walk.tfs");
    Synthesize(stream);
    const std::string fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto frame = RunToolboxCommand({"tfs", "frame", stream, "--at", "0.5", "--out", fifo});
    EXPECT_EQ(frame.exitStatus, 1);
    EXPECT_NE(frame.err.find("a FIFO, not a regular file"), std::string::npos) << frame.err;
    const auto synth =
        RunToolboxCommand({"tfs", "synth", "--out", fifo, "--seconds", "0.2", "--fps", "10", "--size", "64x48"});
    EXPECT_EQ(synth.exitStatus, 1);
    EXPECT_NE(synth.err.find("a FIFO, not a regular file"), std::string::npos) << synth.err;
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(TfsCommandsTest, BadInputIsRefusedWithAReason) {
    const auto missing = RunToolboxCommand({"tfs", "info", Path("missing.tfs")});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("missing.tfs"), std::string::npos);

    // The file exists but is no recording, so the refusal must come from reading its content. No
    // picture may be left behind.
    std::ofstream(Path("text.tfs")) << "not a stream";
    const auto text = RunToolboxCommand({"tfs", "frame", Path("text.tfs"), "--at", "0", "--out", Path("x.png")});
    EXPECT_EQ(text.exitStatus, 1);
    EXPECT_NE(text.err.find("signature"), std::string::npos) << text.err;
    EXPECT_FALSE(std::filesystem::exists(Path("x.png")));

    // A badly written argument gives exit 2, while the unusable files above gave exit 1.
    const auto size = RunToolboxCommand({"tfs", "synth", "--out", Path("s.tfs"), "--size", "big"});
    EXPECT_EQ(size.exitStatus, 2);
    EXPECT_NE(size.err.find("WIDTHxHEIGHT"), std::string::npos);
}

TEST_F(TfsCommandsTest, SynthRefusesLengthsAndRatesOutOfRangeBeforeWritingAnything) {
    // The arguments to add, and the words the error must contain so that the user knows which
    // value was refused.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Infinity and NaN are listed because a plain comparison with a limit can let NaN through. The
    // last case asks for 3600 times 240, which is 864000 frames.
    const Case cases[] = {
        {{"--seconds", "1e300"}, "--seconds"},
        {{"--fps", "1e300"}, "--fps"},
        {{"--seconds", "inf"}, "--seconds"},
        {{"--fps", "nan"}, "--fps"},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--seconds", "3600", "--fps", "240"}, "frames"},  // each within its range, together too many
    };
    for (const Case& test : cases) {
        std::vector<std::string> arguments{"tfs", "synth", "--out", Path("range.tfs"), "--size", "16x16"};
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        const auto run = RunToolboxCommand(arguments);
        EXPECT_EQ(run.exitStatus, 2) << test.arguments[0] << " " << test.arguments[1] << ": " << run.err;
        EXPECT_NE(run.err.find(test.message), std::string::npos) << run.err;
        // The refusal must come before the output is opened, so not even an empty file may exist.
        EXPECT_FALSE(std::filesystem::exists(Path("range.tfs")));
    }
}

}  // namespace
