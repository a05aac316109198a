// vela-toolbox play, end to end: a synthetic recording localized against vela-localcloud with its
// results saved, then replayed at the desk by --ui-script — every saved answer comes back in frame
// order, and pause, seek, frame steps and speed change the player time the dump reports.
#include "support/CommandRun.h"
#include "support/LocalCloudProcess.h"
#include "support/RecordFixtures.h"
#include "support/SharedBuildFixture.h"

#include "localize/PoseError.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

namespace {

using nlohmann::json;
using Tessel::Testing::RunToolboxCommand;

constexpr const char* Lobby = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
constexpr const char* Password = "vela-demo";

// The texts of the dump (all labels), joined by new lines.
std::string DumpTexts(const std::filesystem::path& file) {
    const json dump = json::parse(std::ifstream(file));
    std::string texts;
    std::function<void(const json&)> walk = [&](const json& node) {
        if (node.is_object()) {
            for (const auto& [key, value] : node.items()) {
                if (key == "text" && value.is_string()) texts += value.get<std::string>() + "\n";
                walk(value);
            }
        } else if (node.is_array()) {
            for (const auto& item : node) walk(item);
        }
    };
    walk(dump);
    return texts;
}

double PlayerTime(const std::filesystem::path& dump) {
    std::smatch match;
    const std::string texts = DumpTexts(dump);
    if (!std::regex_search(texts, match, std::regex(R"(t=([0-9.]+) s)"))) return -1;
    return std::stod(match[1]);
}

class PlayCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new Tessel::Testing::TemporaryFolder();
        // The walk and its saved answers, made once per build for all the suite's processes.
        const auto made =
            Tessel::Testing::SharedBuildFixture(
                "play-walk",
                {VELA_TOOLBOX_EXE, VELA_LOCALCLOUD_EXE, Tessel::Vela::Testing::LocalCloudProcess::SampleWorld()},
                [](const std::filesystem::path& shared) {
                    const auto world = shared / "world";
                    std::filesystem::copy(Tessel::Vela::Testing::LocalCloudProcess::SampleWorld(), world,
                                          std::filesystem::copy_options::recursive);
                    const auto synth = RunToolboxCommand({"tfs", "synth", "--out", (shared / "walk.tfs").string(),
                                                          "--seconds", "2", "--fps", "5", "--size", "320x240",
                                                          "--world", world.string(), "--app-id", Lobby});
                    if (synth.exitStatus != 0) throw std::runtime_error("tfs synth failed: " + synth.err);
                    // A second walk whose motion tracking drifts: its ground truth differs from the first one's.
                    const auto drifting = RunToolboxCommand(
                        {"tfs", "synth", "--out", (shared / "drift.tfs").string(), "--seconds", "2", "--fps", "5",
                         "--size", "320x240", "--drift", "0.2", "--world", world.string(), "--app-id", Lobby});
                    if (drifting.exitStatus != 0) throw std::runtime_error("tfs synth failed: " + drifting.err);
                    Tessel::Vela::Testing::LocalCloudProcess::Options options;
                    options.World = world;
                    const Tessel::Vela::Testing::LocalCloudProcess cloud(options);
                    const auto network = shared / "network.json";
                    std::ofstream(network)
                        << json{{"caFile", cloud.CaPath().string()}, {"connectTo", {cloud.ConnectTo()}}}.dump();
                    const auto localize = RunToolboxCommand(
                        {"localize", (shared / "walk.tfs").string(), "--user", "demo", "--app-id", Lobby, "--network",
                         network.string(), "--results", (shared / "results").string()},
                        std::string(Password) + "\n");
                    if (localize.exitStatus != 0) throw std::runtime_error("localize failed: " + localize.err);
                    const auto localizeDrift = RunToolboxCommand(
                        {"localize", (shared / "drift.tfs").string(), "--user", "demo", "--app-id", Lobby, "--network",
                         network.string(), "--results", (shared / "drift-results").string()},
                        std::string(Password) + "\n");
                    if (localizeDrift.exitStatus != 0)
                        throw std::runtime_error("localize failed: " + localizeDrift.err);
                    std::ofstream(shared / "drift-answers.jsonl") << localizeDrift.out;
                    std::filesystem::remove(network);  // its server is gone
                });
        Tessel::Testing::CopyFixture(made, folder->path());
        driftAnswers = new std::vector<json>();
        std::ifstream lines(*folder / "drift-answers.jsonl");
        for (std::string line; std::getline(lines, line);) {
            const json entry = json::parse(line, nullptr, false);
            if (entry.is_object() && entry.value("kind", "") == "answer") driftAnswers->push_back(entry);
        }
    }
    static void TearDownTestSuite() {
        delete driftAnswers;
        driftAnswers = nullptr;
        delete folder;
        folder = nullptr;
    }

    static Tessel::Testing::CommandOutcome Play(const std::string& script) {
        const auto file = *folder / "steps.jsonl";
        std::ofstream(file) << script;
        return RunToolboxCommand({"--headless", "--data-dir", (*folder / "data").string(), "--ui-script", file.string(),
                                  "play", (*folder / "walk.tfs").string(), "--results", (*folder / "results").string(),
                                  "--tile",
                                  (*folder / "world" / "tiles" / "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01.glb").string()});
    }
    static std::filesystem::path Dump(const std::string& name) { return *folder / name; }

    static Tessel::Testing::TemporaryFolder* folder;
    static std::vector<json>* driftAnswers;  // what localize answered for drift.tfs, in order
};

Tessel::Testing::TemporaryFolder* PlayCommandTest::folder = nullptr;
std::vector<json>* PlayCommandTest::driftAnswers = nullptr;

TEST_F(PlayCommandTest, ReplaysEverySavedAnswerInFrameOrder) {
    std::size_t saved = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*folder / "results")) {
        saved += entry.path().string().ends_with(".png.json");
    }
    // localize paces the replay by the recording: of the 10 frames 0.2 s apart, every other one went.
    ASSERT_EQ(saved, 5u);
    const auto run = Play(
        "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"playing\", \"timeout\": 60}\n"
        "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"paused\", \"timeout\": 60}\n"
        "{\"wait\": {\"frames\": 2}}\n"
        "{\"dump\": \"" +
        Dump("end.json").string() + "\"}\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err.find("no data"), std::string::npos);  // frames without an answer are logged on request only
    const std::string texts = DumpTexts(Dump("end.json"));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(texts, match, std::regex(R"((\d+) answers, (\d+) Found, replayed (\d+))"))) << texts;
    EXPECT_EQ(std::stoul(match[1]), saved);
    EXPECT_GT(std::stoul(match[2]), 0u);
    // Replayed ones restart their count when one comes earlier than the one before: all came in order.
    EXPECT_EQ(std::stoul(match[3]), saved);
    EXPECT_NEAR(PlayerTime(Dump("end.json")), 1.8, 1e-3);
}

TEST_F(PlayCommandTest, PauseSeekStepAndSpeedMoveThePlayerTime) {
    auto dump = [](const char* name) { return "{\"dump\": \"" + Dump(name).string() + "\"}\n"; };
    const auto run = Play(
        "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"playing\"}\n"
        "{\"click\": \"TFSPlaybackToolbar/Bar/Buttons/Pause\"}\n" +
        dump("paused.json") + "{\"wait\": {\"seconds\": 0.5}}\n" + dump("held.json") +
        "{\"type\": \"1.2\", \"into\": \"TFSPlaybackToolbar/Bar/SeekTime\"}\n"
        "{\"click\": \"TFSPlaybackToolbar/Bar/Seek\"}\n" +
        dump("sought.json") + "{\"click\": \"TFSPlaybackToolbar/Bar/Buttons/StepForward\"}\n" + dump("stepped.json") +
        "{\"click\": \"TFSPlaybackToolbar/Bar/Buttons/Slower\"}\n"
        "{\"click\": \"TFSPlaybackToolbar/Bar/Buttons/Slower\"}\n"
        "{\"click\": \"TFSPlaybackToolbar/Bar/Buttons/Play\"}\n"
        "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"playing\"}\n"
        "{\"wait\": {\"seconds\": 0.4}}\n"
        "{\"click\": \"TFSPlaybackToolbar/Bar/Buttons/Pause\"}\n" +
        dump("slow.json"));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const double paused = PlayerTime(Dump("paused.json"));
    EXPECT_GT(paused, 0.0);
    EXPECT_DOUBLE_EQ(PlayerTime(Dump("held.json")), paused);  // pause holds the frame
    EXPECT_NEAR(PlayerTime(Dump("sought.json")), 1.2, 1e-3);
    EXPECT_NEAR(PlayerTime(Dump("stepped.json")), 1.4, 1e-3);  // one frame of a 5 fps stream
    EXPECT_NE(DumpTexts(Dump("slow.json")).find("x0.25"), std::string::npos);
    // 0.4 s at a quarter speed (and a frame or two of waiting around it) moves about 0.1 s.
    EXPECT_NEAR(PlayerTime(Dump("slow.json")), 1.5, 0.03);
}

TEST_F(PlayCommandTest, SignedInTheMapsTilesAreDownloadedAndTheReplayLocalizesLive) {
    Tessel::Vela::Testing::LocalCloudProcess::Options options;
    options.World = *folder / "world";
    Tessel::Vela::Testing::LocalCloudProcess cloud(options);
    const auto network = *folder / "network-play.json";
    std::ofstream(network) << json{{"caFile", cloud.CaPath().string()}, {"connectTo", {cloud.ConnectTo()}}}.dump();
    const auto steps = *folder / "tiles.jsonl";
    // The sample world lists six tiles; only the walk's block has one (written by tfs synth --world).
    std::ofstream(steps) << "{\"waitText\": \"TFSPlaybackToolbar/Bar/TileStatus\", \"equals\": \"map tiles: 1 of 6, 5 "
                            "not had\", \"timeout\": 20}\n"
                            "{\"dump\": \"" +
                                Dump("tiles.json").string() + "\"}\n";
    const auto run = RunToolboxCommand(
        {"--headless", "--network", network.string(), "--data-dir", (*folder / "data").string(), "--ui-script",
         steps.string(), "play", (*folder / "walk.tfs").string(), "--paused", "--user", "demo", "--app-id", Lobby},
        std::string(Password) + "\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The downloaded tile hangs under its block of the map holder.
    EXPECT_NE(run.err.find("map tile https://download.vela.example/tiles/0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a02.glb: "
                           "cannot be downloaded"),
              std::string::npos)
        << run.err;
    std::ifstream in(Dump("tiles.json"));
    const std::string dump{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(
        dump.find("MapHolder/BlockRoot/0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01/Tile 0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01"),
        std::string::npos);
    EXPECT_EQ(run.err.find(Password), std::string::npos);

    // Without saved results the replay localizes live against the service: its answers join the timeline.
    // Headless it then plays on the real clock, so the walk lasts as long as at the desk and gets an
    // answer about every second (the tracker's interval), not one before the simulated clock ran through.
    const auto liveSteps = *folder / "live.jsonl";
    std::ofstream(liveSteps)
        << "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"playing\", \"timeout\": 20}\n"
           "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"paused\", \"timeout\": 20}\n"
           "{\"wait\": {\"seconds\": 0.5}}\n"
           "{\"dump\": \"" +
               Dump("live.json").string() + "\"}\n";
    const auto live = RunToolboxCommand(
        {"--headless", "--network", network.string(), "--data-dir", (*folder / "data").string(), "--ui-script",
         liveSteps.string(), "play", (*folder / "walk.tfs").string(), "--user", "demo", "--app-id", Lobby},
        std::string(Password) + "\n");
    ASSERT_EQ(live.exitStatus, 0) << live.err;
    const std::string liveTexts = DumpTexts(Dump("live.json"));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(liveTexts, match, std::regex(R"((\d+) answers, \d+ Found, replayed 0, (\d+) live)")))
        << liveTexts;
    EXPECT_EQ(match[1], match[2]);                     // every answer on the timeline is a live one
    EXPECT_GE(std::stoul(match[2]), 2u) << liveTexts;  // at the start and a second into the 1.8 s walk
    EXPECT_NE(liveTexts.find("Status: "), std::string::npos) << liveTexts;  // the answer panel shows it

    // A wrong password: the command fails before any window or scene.
    const auto refused =
        RunToolboxCommand({"--headless", "--network", network.string(), "--data-dir", (*folder / "data").string(),
                           "play", (*folder / "walk.tfs").string(), "--user", "demo", "--app-id", Lobby},
                          "wrong\n");
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.err.find("sign-in failed"), std::string::npos) << refused.err;
}

// Opening another recording from the file panel: its name, its ground truth and the answers saved for it
// follow; nothing of the walk played before stays on the timeline, in the answer panel or the pose error.
TEST_F(PlayCommandTest, OpeningAnotherRecordingBringsItsNameGroundTruthAndAnswers) {
    ASSERT_NE(driftAnswers, nullptr);
    const json* lastFound = nullptr;
    for (const json& answer : *driftAnswers) {
        if (answer["status"] == "Found" && answer.contains("poseError")) lastFound = &answer;
    }
    ASSERT_NE(lastFound, nullptr);
    // Saved answers placed as localize placed them, without smoothing, for a like-for-like pose error.
    const auto list = *folder / "drift-results.json";
    std::ofstream(list) << json{{"folders", {(*folder / "drift-results").string()}}, {"stabilizer", false}}.dump();
    auto dump = [](const char* name) { return "{\"dump\": \"" + Dump(name).string() + "\"}\n"; };
    const std::string bar = "TFSPlaybackToolbar/Bar/";
    const auto run = Play(
        "{\"waitText\": \"" + bar + "PlayerTime\", \"contains\": \"paused\", \"timeout\": 60}\n" + dump("first.json") +
        "{\"fileChoice\": \"" + (*folder / "drift.tfs").string() + "\"}\n" + "{\"click\": \"" + bar +
        "Buttons/Open\"}\n" + "{\"waitText\": \"" + bar + "RecordingName\", \"equals\": \"drift.tfs\"}\n" +
        dump("opened.json") + "{\"fileChoice\": \"" + list.string() + "\"}\n" + "{\"click\": \"" + bar +
        "Buttons/Folder1\"}\n" + "{\"waitText\": \"" + bar + "TimelineSummary\", \"matches\": \"" +
        std::to_string(driftAnswers->size()) + " answers*\"}\n" + "{\"click\": \"" + bar + "Buttons/Replay\"}\n" +
        "{\"waitText\": \"" + bar + "PlayerTime\", \"contains\": \"playing\", \"timeout\": 60}\n" +
        "{\"waitText\": \"" + bar + "PlayerTime\", \"contains\": \"paused\", \"timeout\": 60}\n" +
        "{\"wait\": {\"frames\": 2}}\n" + dump("second.json"));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string first = DumpTexts(Dump("first.json"));
    ASSERT_NE(first.find("walk.tfs\n"), std::string::npos) << first;
    ASSERT_NE(first.find("pose error "), std::string::npos) << first;

    const std::string opened = DumpTexts(Dump("opened.json"));
    EXPECT_NE(opened.find("0 answers, 0 Found, replayed 0\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find("pose error -\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find("结果 1\n"), std::string::npos) << opened;       // the walk's results are unloaded
    EXPECT_EQ(opened.find("Status: Found"), std::string::npos) << opened;  // no answer of the walk is shown

    const std::string second = DumpTexts(Dump("second.json"));
    const std::string counts = std::to_string(driftAnswers->size());
    EXPECT_NE(second.find(counts + " answers, "), std::string::npos) << second;
    EXPECT_NE(second.find("replayed " + counts + "\n"), std::string::npos) << second;
    const std::string error =
        fmt::format("pose error {:.2f} cm, {:.2f}°", (*lastFound)["poseError"]["positionCm"].get<double>(),
                    (*lastFound)["poseError"]["rotationDegrees"].get<double>());
    EXPECT_NE(second.find(error + "\n"), std::string::npos) << error << "\n" << second;
    // The two walks' truths differ there, so an error against the first walk's truth would not match.
    const auto walkTruth = Tessel::Vela::Validation::GroundTruthTrack::Load(*folder / "walk.tfs");
    const auto driftTruth = Tessel::Vela::Validation::GroundTruthTrack::Load(*folder / "drift.tfs");
    ASSERT_TRUE(walkTruth && driftTruth);
    const double at = (*lastFound)["frameTimestamp"].get<double>();
    ASSERT_TRUE(walkTruth->MapOriginInTrackingAt(at) && driftTruth->MapOriginInTrackingAt(at));
    EXPECT_GT(Tessel::Vela::Validation::PoseError::Between(*walkTruth->MapOriginInTrackingAt(at),
                                                           *driftTruth->MapOriginInTrackingAt(at))
                  .positionCentimetres,
              1.0);
}

// Localizing live, the requests after Open carry the sensor readings of the recording now open: its
// sidecar's, here with a location of its own.
TEST_F(PlayCommandTest, LiveRequestsAfterOpenCarryTheOpenRecordingsSidecarReadings) {
    Tessel::Vela::Testing::LocalCloudProcess::Options options;
    options.World = *folder / "world";
    Tessel::Vela::Testing::LocalCloudProcess cloud(options);
    const auto network = *folder / "network-sidecar.json";
    std::ofstream(network) << json{{"caFile", cloud.CaPath().string()}, {"connectTo", {cloud.ConnectTo()}}}.dump();
    const auto elsewhere = *folder / "elsewhere.tfs";
    std::filesystem::copy_file(*folder / "drift.tfs", elsewhere);
    json sidecar = json::parse(std::ifstream(*folder / "drift.tfs.json"));
    for (json& entry : sidecar["deviceInput"]) {
        if (entry.contains("location")) entry["location"]["latitude"] = 10.5;
    }
    std::ofstream(*folder / "elsewhere.tfs.json") << sidecar.dump();
    const auto data = *folder / "data-sidecar";
    const auto steps = *folder / "sidecar.jsonl";
    const std::string bar = "TFSPlaybackToolbar/Bar/";
    std::ofstream(steps) << "{\"waitText\": \"" + bar +
                                "TimelineSummary\", \"contains\": \" live\", \"timeout\": 20}\n" +
                                "{\"fileChoice\": \"" + elsewhere.string() + "\"}\n" + "{\"click\": \"" + bar +
                                "Buttons/Open\"}\n" + "{\"waitText\": \"" + bar +
                                "RecordingName\", \"equals\": \"elsewhere.tfs\"}\n" +
                                "{\"click\": \"LocalizeToolbar/Toggles/SaveToggle\"}\n" + "{\"waitText\": \"" + bar +
                                "TimelineSummary\", \"contains\": \" 1 live\", \"timeout\": 20}\n" +
                                "{\"wait\": {\"seconds\": 0.5}}\n";
    const auto run = RunToolboxCommand(
        {"--headless", "--network", network.string(), "--data-dir", data.string(), "--ui-script", steps.string(),
         "play", (*folder / "walk.tfs").string(), "--user", "demo", "--app-id", Lobby},
        std::string(Password) + "\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::size_t saved = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        if (!entry.path().string().ends_with(".png.json")) continue;
        const json record = json::parse(std::ifstream(entry.path()));
        EXPECT_EQ(record["deviceInput"]["location"]["latitude"], 10.5) << entry.path();
        ++saved;
    }
    EXPECT_GT(saved, 0u);
}

// Answers saved for frames another recording has (here: the walk's answers moved 1000 s later) are not
// put on the timeline, where they would sit clamped at its end; the summary counts them apart.
TEST_F(PlayCommandTest, AnswersSavedForAnotherRecordingAreCountedNotMarked) {
    const auto moved = *folder / "moved-results";
    std::filesystem::create_directories(moved);
    std::size_t records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*folder / "results")) {
        if (!entry.path().string().ends_with(".png.json")) continue;
        json record = json::parse(std::ifstream(entry.path()));
        record["frameInput"]["timestamp"] = record["frameInput"]["timestamp"].get<double>() + 1000.0;
        std::ofstream(moved / entry.path().filename()) << record.dump();
        ++records;
    }
    ASSERT_GT(records, 0u);
    const auto steps = *folder / "moved.jsonl";
    std::ofstream(steps) << "{\"waitText\": \"TFSPlaybackToolbar/Bar/TimelineSummary\", \"contains\": \"another\", "
                            "\"timeout\": 20}\n"
                            "{\"dump\": \"" +
                                Dump("moved.json").string() + "\"}\n";
    const auto run =
        RunToolboxCommand({"--headless", "--data-dir", (*folder / "data").string(), "--ui-script", steps.string(),
                           "play", (*folder / "walk.tfs").string(), "--results", moved.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string texts = DumpTexts(Dump("moved.json"));
    EXPECT_NE(
        texts.find("0 answers, 0 Found, replayed 0, " + std::to_string(records) + " saved for another recording\n"),
        std::string::npos)
        << texts;
    std::ifstream in(Dump("moved.json"));
    const std::string dump{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(dump.find("Timeline/Mark"), std::string::npos);
}

TEST_F(PlayCommandTest, OnAndroidTheToolbarOnlyWarns) {
    const auto run =
        RunToolboxCommand({"--headless", "--frames", "5", "--platform", "Android", "--data-dir",
                           (*folder / "data").string(), "--dump-ui", "play", (*folder / "walk.tfs").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("TFSPlaybackToolbar can only be used in editor. Please remove the tool(s) before build."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("playing"), std::string::npos);
}

}  // namespace
