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

#include <algorithm>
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
    if (!std::regex_search(texts, match, std::regex(R"(([0-9.]+) / [0-9.]+ 秒)"))) return -1;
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
                    // A walk of 10 frames a second, whose frame times (2.1 s) a float falls a hair short of.
                    const auto tenth = RunToolboxCommand({"tfs", "synth", "--out", (shared / "tenth.tfs").string(),
                                                          "--seconds", "4", "--fps", "10", "--size", "640x480"});
                    if (tenth.exitStatus != 0) throw std::runtime_error("tfs synth failed: " + tenth.err);
                    const auto localizeTenth = RunToolboxCommand(
                        {"localize", (shared / "tenth.tfs").string(), "--user", "demo", "--app-id", Lobby, "--network",
                         network.string(), "--results", (shared / "tenth-results").string()},
                        std::string(Password) + "\n");
                    if (localizeTenth.exitStatus != 0)
                        throw std::runtime_error("localize failed: " + localizeTenth.err);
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
        "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"播放中\", \"timeout\": 60}\n"
        "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"已暂停\", \"timeout\": 60}\n"
        "{\"wait\": {\"frames\": 2}}\n"
        "{\"dump\": \"" +
        Dump("end.json").string() + "\"}\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err.find("no data"), std::string::npos);  // frames without an answer are logged on request only
    const std::string texts = DumpTexts(Dump("end.json"));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(texts, match, std::regex(R"((\d+) 个回答，(\d+) 个 Found，已回放 (\d+))"))) << texts;
    EXPECT_EQ(std::stoul(match[1]), saved);
    EXPECT_GT(std::stoul(match[2]), 0u);
    // Replayed ones restart their count when one comes earlier than the one before: all came in order.
    EXPECT_EQ(std::stoul(match[3]), saved);
    EXPECT_NEAR(PlayerTime(Dump("end.json")), 1.8, 1e-3);
}

TEST_F(PlayCommandTest, PauseSeekStepAndSpeedMoveThePlayerTime) {
    auto dump = [](const char* name) { return "{\"dump\": \"" + Dump(name).string() + "\"}\n"; };
    const auto run = Play(
        "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"播放中\"}\n"
        "{\"click\": \"TFSPlaybackToolbar/Bar/Buttons/Pause\"}\n" +
        dump("paused.json") + "{\"wait\": {\"seconds\": 0.5}}\n" + dump("held.json") +
        "{\"type\": \"1.2\", \"into\": \"TFSPlaybackToolbar/Bar/SeekTime\"}\n"
        "{\"click\": \"TFSPlaybackToolbar/Bar/Seek\"}\n" +
        dump("sought.json") + "{\"click\": \"TFSPlaybackToolbar/Bar/Buttons/StepForward\"}\n" + dump("stepped.json") +
        "{\"click\": \"TFSPlaybackToolbar/Bar/Buttons/Slower\"}\n"
        "{\"click\": \"TFSPlaybackToolbar/Bar/Buttons/Slower\"}\n"
        "{\"click\": \"TFSPlaybackToolbar/Bar/Buttons/Play\"}\n"
        "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"播放中\"}\n"
        "{\"wait\": {\"seconds\": 0.4}}\n"
        "{\"click\": \"TFSPlaybackToolbar/Bar/Buttons/Pause\"}\n" +
        dump("slow.json"));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const double paused = PlayerTime(Dump("paused.json"));
    EXPECT_GT(paused, 0.0);
    EXPECT_DOUBLE_EQ(PlayerTime(Dump("held.json")), paused);  // pause holds the frame
    EXPECT_NEAR(PlayerTime(Dump("sought.json")), 1.2, 1e-3);
    EXPECT_NEAR(PlayerTime(Dump("stepped.json")), 1.4, 1e-3);  // one frame of a 5 fps stream
    EXPECT_NE(DumpTexts(Dump("slow.json")).find("×0.25"), std::string::npos);
    // 0.4 s at a quarter speed (and a frame or two of waiting around it) moves about 0.1 s.
    EXPECT_NEAR(PlayerTime(Dump("slow.json")), 1.5, 0.03);
}

TEST_F(PlayCommandTest, SignedInTheMapsTilesAreDownloadedAndTheReplayLocalizesLive) {
    // The sample world serves a tile for each of the service's six; all but the walk's block's are
    // taken away here, so that the ones that cannot be had show too.
    for (const auto& entry : std::filesystem::directory_iterator(*folder / "world" / "tiles")) {
        if (entry.path().filename() != "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01.glb")
            std::filesystem::remove(entry.path());
    }
    Tessel::Vela::Testing::LocalCloudProcess::Options options;
    options.World = *folder / "world";
    Tessel::Vela::Testing::LocalCloudProcess cloud(options);
    const auto network = *folder / "network-play.json";
    std::ofstream(network) << json{{"caFile", cloud.CaPath().string()}, {"connectTo", {cloud.ConnectTo()}}}.dump();
    const auto steps = *folder / "tiles.jsonl";
    // The service lists six tiles; only the walk's block has one now.
    std::ofstream(steps)
        << "{\"waitText\": \"TFSPlaybackToolbar/Bar/TileStatus\", \"equals\": \"地图网格：已加载 1/6，5 "
           "个无法获取\", \"timeout\": 20}\n"
           "{\"dump\": \"" +
               Dump("tiles.json").string() + "\"}\n";
    const auto run = RunToolboxCommand(
        {"--headless", "--network", network.string(), "--data-dir", (*folder / "data").string(), "--ui-script",
         steps.string(), "play", (*folder / "walk.tfs").string(), "--paused", "--user", "demo", "--app-id", Lobby},
        std::string(Password) + "\n");
    // Tiles that could not be had fail the run, counted and named in its summary.
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("play: walk.tfs "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("map tiles 1 of 6\nplay: 5 map tiles could not be had\n"), std::string::npos) << run.err;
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
        << "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"播放中\", \"timeout\": 20}\n"
           "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"已暂停\", \"timeout\": 20}\n"
           "{\"wait\": {\"seconds\": 0.5}}\n"
           "{\"dump\": \"" +
               Dump("live.json").string() + "\"}\n";
    const auto live = RunToolboxCommand(
        {"--headless", "--network", network.string(), "--data-dir", (*folder / "data").string(), "--ui-script",
         liveSteps.string(), "play", (*folder / "walk.tfs").string(), "--user", "demo", "--app-id", Lobby},
        std::string(Password) + "\n");
    // The live replay downloads the tiles too: the five the world does not have fail it, nothing else.
    EXPECT_EQ(live.exitStatus, 1) << live.err;
    EXPECT_NE(live.err.find("play: 5 map tiles could not be had\n"), std::string::npos) << live.err;
    EXPECT_EQ(live.err.find("result records were refused"), std::string::npos) << live.err;
    const std::string liveTexts = DumpTexts(Dump("live.json"));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(liveTexts, match, std::regex(R"((\d+) 个回答，\d+ 个 Found，已回放 0，实时 (\d+))")))
        << liveTexts;
    EXPECT_EQ(match[1], match[2]);                     // every answer on the timeline is a live one
    EXPECT_GE(std::stoul(match[2]), 2u) << liveTexts;  // at the start and a second into the 1.8 s walk
    EXPECT_NE(liveTexts.find("Status: "), std::string::npos) << liveTexts;  // the answer panel shows it
    // The desk plays the authoring editor: the localize toolbar took the service from the studio tool.
    EXPECT_NE(live.err.find("setup Tessel.Vela.Validation.LocalizeToolbar using DeskReplayStudio, use blocks from "
                            "StudioBlocks"),
              std::string::npos)
        << live.err;
    // The walk from above holds the live answers too (the synthetic walk has ground truth).
    std::smatch walk;
    ASSERT_TRUE(std::regex_search(liveTexts, walk, std::regex("：(\\d+) 个回答"))) << liveTexts;
    EXPECT_EQ(walk[1], match[2]) << liveTexts;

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
        "{\"waitText\": \"" + bar + "PlayerTime\", \"contains\": \"已暂停\", \"timeout\": 60}\n" + dump("first.json") +
        "{\"fileChoice\": \"" + (*folder / "drift.tfs").string() + "\"}\n" + "{\"click\": \"" + bar +
        "Buttons/Open\"}\n" + "{\"waitText\": \"" + bar + "RecordingName\", \"equals\": \"drift.tfs\"}\n" +
        dump("opened.json") + "{\"fileChoice\": \"" + list.string() + "\"}\n" + "{\"click\": \"" + bar +
        "Buttons/Folder1\"}\n" + "{\"waitText\": \"" + bar + "TimelineSummary\", \"matches\": \"" +
        std::to_string(driftAnswers->size()) + " 个回答*\"}\n" + "{\"click\": \"" + bar + "Buttons/Replay\"}\n" +
        "{\"waitText\": \"" + bar + "PlayerTime\", \"contains\": \"播放中\", \"timeout\": 60}\n" + "{\"waitText\": \"" +
        bar + "PlayerTime\", \"contains\": \"已暂停\", \"timeout\": 60}\n" + "{\"wait\": {\"frames\": 2}}\n" +
        dump("second.json"));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string first = DumpTexts(Dump("first.json"));
    ASSERT_NE(first.find("walk.tfs\n"), std::string::npos) << first;
    ASSERT_NE(first.find("位姿误差 "), std::string::npos) << first;

    const std::string opened = DumpTexts(Dump("opened.json"));
    EXPECT_NE(opened.find("0 个回答，0 个 Found，已回放 0\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find("位姿误差 -\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find("结果 1\n"), std::string::npos) << opened;  // the walk's results are unloaded
    // and the legend says why the slot is empty and what to do
    EXPECT_NE(opened.find("已清空结果 1：它属于上个录制 walk.tfs，请为本录制重新选择\n"), std::string::npos) << opened;
    EXPECT_EQ(opened.find("Status: Found"), std::string::npos) << opened;  // no answer of the walk is shown

    const std::string second = DumpTexts(Dump("second.json"));
    const std::string counts = std::to_string(driftAnswers->size());
    EXPECT_EQ(second.find("已清空"), std::string::npos) << second;  // a set was chosen for drift.tfs
    EXPECT_NE(second.find("结果 1：drift-results\n"), std::string::npos) << second;
    EXPECT_NE(second.find(counts + " 个回答，"), std::string::npos) << second;
    EXPECT_NE(second.find("已回放 " + counts + "\n"), std::string::npos) << second;
    const std::string error =
        fmt::format("位姿误差 {:.2f} cm，{:.2f}°", (*lastFound)["poseError"]["positionCm"].get<double>(),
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
                                "TimelineSummary\", \"contains\": \"实时\", \"timeout\": 20}\n" +
                                "{\"fileChoice\": \"" + elsewhere.string() + "\"}\n" + "{\"click\": \"" + bar +
                                "Buttons/Open\"}\n" + "{\"waitText\": \"" + bar +
                                "RecordingName\", \"equals\": \"elsewhere.tfs\"}\n" +
                                "{\"click\": \"LocalizeToolbar/Toggles/SaveToggle\"}\n" + "{\"waitText\": \"" + bar +
                                "TimelineSummary\", \"contains\": \"实时 1\", \"timeout\": 20}\n" +
                                "{\"wait\": {\"seconds\": 0.5}}\n";
    const auto run = RunToolboxCommand(
        {"--headless", "--network", network.string(), "--data-dir", data.string(), "--ui-script", steps.string(),
         "play", (*folder / "walk.tfs").string(), "--user", "demo", "--app-id", Lobby},
        std::string(Password) + "\n");
    // The sample world serves every tile of the service: the run ends cleanly.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err.find("map tiles could not be had"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("timed out"), std::string::npos) << run.err;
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
    std::ofstream(steps) << "{\"waitText\": \"TFSPlaybackToolbar/Bar/TimelineSummary\", \"contains\": \"其他录制\", "
                            "\"timeout\": 20}\n"
                            "{\"dump\": \"" +
                                Dump("moved.json").string() + "\"}\n";
    const auto run =
        RunToolboxCommand({"--headless", "--data-dir", (*folder / "data").string(), "--ui-script", steps.string(),
                           "play", (*folder / "walk.tfs").string(), "--results", moved.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string texts = DumpTexts(Dump("moved.json"));
    EXPECT_NE(texts.find("0 个回答，0 个 Found，已回放 0，" + std::to_string(records) + " 个属于其他录制\n"),
              std::string::npos)
        << texts;
    std::ifstream in(Dump("moved.json"));
    const std::string dump{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(dump.find("Timeline/Mark"), std::string::npos);
}

// Headless with nothing to end it, the replay ends with the recording and sums it up; result records
// that could not be used fail the run, counted and named.
TEST_F(PlayCommandTest, HeadlessWithoutFramesEndsAtTheEndOfTheRecording) {
    const auto tile = (*folder / "world" / "tiles" / "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01.glb").string();
    const auto whole = RunToolboxCommand({"--headless", "--data-dir", (*folder / "data").string(), "play",
                                          (*folder / "walk.tfs").string(), "--results", (*folder / "results").string(),
                                          "--tile", tile});
    ASSERT_EQ(whole.exitStatus, 0) << whole.err;
    EXPECT_NE(whole.err.find("play: walk.tfs 1.8 / 1.8 s, 5 answers, 5 replayed, map tiles 1 of 1\n"),
              std::string::npos)
        << whole.err;

    const auto paused = RunToolboxCommand(
        {"--headless", "--data-dir", (*folder / "data").string(), "play", (*folder / "walk.tfs").string(), "--paused"});
    ASSERT_EQ(paused.exitStatus, 0) << paused.err;
    EXPECT_NE(paused.err.find("play: walk.tfs 0.0 / 1.8 s, 0 answers"), std::string::npos) << paused.err;

    const auto broken = *folder / "broken-results";
    std::filesystem::create_directories(broken);
    std::filesystem::copy(*folder / "results", broken,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    std::ofstream(broken / "1.5.png.json") << "{\"frameInput\": ";
    const auto refused = RunToolboxCommand({"--headless", "--data-dir", (*folder / "data").string(), "play",
                                            (*folder / "walk.tfs").string(), "--results", broken.string()});
    EXPECT_EQ(refused.exitStatus, 1) << refused.err;
    EXPECT_NE(refused.err.find("play: 1 result records were refused\nplay:   " + (broken / "1.5.png.json").string() +
                               ": not a result record\n"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("5 replayed"), std::string::npos) << refused.err;
}

// Opened paused, the replay shows its first frame and the recording's length; the keys and the seek
// field move it, and say so when a time is none of the recording.
TEST_F(PlayCommandTest, OpenedPausedTheKeysAndTheSeekFieldMoveThePlayer) {
    const std::string bar = "TFSPlaybackToolbar/Bar/";
    auto dump = [](const char* name) { return "{\"dump\": \"" + Dump(name).string() + "\"}\n"; };
    auto seek = [&](const std::string& text) {
        return "{\"type\": \"" + text + "\", \"into\": \"" + bar + "SeekTime\"}\n{\"click\": \"" + bar + "Seek\"}\n";
    };
    const auto file = *folder / "keys.jsonl";
    std::ofstream(file) << "{\"waitText\": \"" + bar + "PlayerTime\", \"contains\": \" / 1.800 秒\"}\n" +
                               dump("cued.json") + seek("abc") + dump("not-a-number.json") + seek("5") +
                               dump("outside.json") + seek("1.2") + dump("sought.json") +
                               "{\"key\": \"RightArrow\"}\n" + dump("frame.json") +
                               "{\"key\": \"LeftArrow\", \"with\": \"LeftShift\"}\n" + dump("second.json") +
                               "{\"key\": \"Plus\"}\n" + dump("faster.json") + "{\"key\": \"Escape\"}\n" +
                               "{\"waitScene\": \"VelaToolBoxMenu\"}\n";
    const auto run = RunToolboxCommand({"--headless", "--data-dir", (*folder / "data").string(), "--ui-script",
                                        file.string(), "play", (*folder / "walk.tfs").string(), "--paused"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string cued = DumpTexts(Dump("cued.json"));
    EXPECT_NE(cued.find("0.000 / 1.800 秒  ×1.00  已暂停\n"), std::string::npos) << cued;
    EXPECT_NE(cued.find("00:00 / 00:01\n"), std::string::npos) << cued;  // the length, not 00:00 / 00:00
    EXPECT_NE(cued.find("Esc 返回菜单"), std::string::npos) << cued;     // the keys' help line
    EXPECT_NE(DumpTexts(Dump("not-a-number.json")).find("“abc”不是秒数"), std::string::npos);
    EXPECT_NE(DumpTexts(Dump("outside.json")).find("5.0 秒不在录制内：请输入 0 到 1.8 秒"), std::string::npos);
    EXPECT_DOUBLE_EQ(PlayerTime(Dump("outside.json")), 0.0);  // an outside time does not move it
    EXPECT_NEAR(PlayerTime(Dump("sought.json")), 1.2, 1e-3);
    EXPECT_EQ(DumpTexts(Dump("sought.json")).find("不在录制内"), std::string::npos);  // the message went
    EXPECT_NEAR(PlayerTime(Dump("frame.json")), 1.4, 1e-3);                           // one frame of 5 fps
    EXPECT_NEAR(PlayerTime(Dump("second.json")), 0.4, 1e-3);                          // a second back
    EXPECT_NE(DumpTexts(Dump("faster.json")).find("×2.00"), std::string::npos);
}

// Played through with ground truth, each measured answer's pose error is on the chart and the worst
// answer is one press away; two result sets are told apart on the timeline and in the legend, and
// pointing at a set's button shows its whole name.
TEST_F(PlayCommandTest, ThePoseErrorChartTheWorstAnswerAndTwoResultSets) {
    const auto second = *folder / "walk-results-second-set";
    std::filesystem::create_directories(second);
    std::filesystem::copy(*folder / "results", second,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    const std::string bar = "TFSPlaybackToolbar/Bar/";
    const auto file = *folder / "chart.jsonl";
    std::ofstream(file) << "{\"waitText\": \"" + bar + "PlayerTime\", \"contains\": \"播放中\", \"timeout\": 60}\n" +
                               "{\"waitText\": \"" + bar +
                               "PlayerTime\", \"contains\": \"已暂停\", \"timeout\": 60}\n" + "{\"point\": \"" + bar +
                               "Buttons/Folder2\"}\n{\"wait\": {\"frames\": 2}}\n" + "{\"dump\": \"" +
                               Dump("played.json").string() + "\"}\n" + "{\"click\": \"" + bar + "Buttons/Worst\"}\n" +
                               "{\"dump\": \"" + Dump("worst.json").string() + "\"}\n" + "{\"click\": \"" + bar +
                               "Buttons/Replay\"}\n" + "{\"waitText\": \"" + bar +
                               "PlayerTime\", \"contains\": \"播放中\", \"timeout\": 60}\n" + "{\"waitText\": \"" +
                               bar + "PlayerTime\", \"contains\": \"已暂停\", \"timeout\": 60}\n" + "{\"dump\": \"" +
                               Dump("again.json").string() + "\"}\n";
    const auto run = RunToolboxCommand({"--headless", "--data-dir", (*folder / "data").string(), "--ui-script",
                                        file.string(), "play", (*folder / "walk.tfs").string(), "--results",
                                        (*folder / "results").string(), "--results", second.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::ifstream in(Dump("played.json"));
    const std::string played{std::istreambuf_iterator<char>(in), {}};
    const std::string texts = DumpTexts(Dump("played.json"));
    std::smatch scale;
    ASSERT_TRUE(std::regex_search(texts, scale, std::regex(R"(误差 最大 ([0-9.]+) cm)"))) << texts;
    EXPECT_NE(played.find(bar + "ErrorChart/ErrorBar"), std::string::npos);
    // The second set's marks take the upper half of the timeline, the first set's the lower.
    EXPECT_NE(played.find(bar + "Timeline/Mark2"), std::string::npos);
    EXPECT_NE(played.find(bar + "Timeline/Mark\""), std::string::npos);
    EXPECT_NE(texts.find("结果 1（下排）：results   结果 2（上排）：walk-results-second-set\n"), std::string::npos)
        << texts;
    EXPECT_NE(texts.find("…-second-set\n"), std::string::npos) << texts;  // the end of the long name on its button
    EXPECT_NE(texts.find("results\n"), std::string::npos) << texts;
    EXPECT_NE(texts.find("结果 2：walk-results-second-set\n"), std::string::npos) << texts;  // pointed at

    const std::string worst = DumpTexts(Dump("worst.json"));
    std::smatch at;
    ASSERT_TRUE(std::regex_search(worst, at, std::regex(R"(最差回答：([0-9.]+) cm，在 ([0-9.]+) 秒)"))) << worst;
    EXPECT_NEAR(std::stod(at[1]), std::stod(scale[1]), 0.051);  // the largest error of the chart
    EXPECT_NEAR(PlayerTime(Dump("worst.json")), std::stod(at[2]), 0.01);
    EXPECT_NE(worst.find("已暂停"), std::string::npos);

    // Replayed again, the same answers keep one bar each (per set), not a second one on top.
    const auto bars = [](const std::filesystem::path& dump) {
        std::ifstream in(dump);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        std::size_t count = 0;
        for (std::size_t at = text.find("\"path\":\"TFSPlaybackToolbar/Bar/ErrorChart/ErrorBar\"");
             at != std::string::npos; at = text.find("\"path\":\"TFSPlaybackToolbar/Bar/ErrorChart/ErrorBar\"", at + 1))
            ++count;
        return count;
    };
    EXPECT_GT(bars(Dump("played.json")), 0u);
    EXPECT_EQ(bars(Dump("again.json")), bars(Dump("played.json")));
}

// "最差回答" shows the worst answer's own frame, also where the answer's time as a float falls short
// of its frame's (the player shows the last frame at or before a time): its error is on the answer's
// line, not the error of the answer before it.
TEST_F(PlayCommandTest, TheWorstAnswerShowsItsOwnFrame) {
    const std::string bar = "TFSPlaybackToolbar/Bar/";
    const auto file = *folder / "worst-frame.jsonl";
    std::ofstream(file) << "{\"waitText\": \"" + bar + "PlayerTime\", \"contains\": \"播放中\", \"timeout\": 60}\n" +
                               "{\"waitText\": \"" + bar +
                               "PlayerTime\", \"contains\": \"已暂停\", \"timeout\": 60}\n" + "{\"click\": \"" + bar +
                               "Buttons/Worst\"}\n{\"wait\": {\"frames\": 3}}\n" + "{\"dump\": \"" +
                               Dump("worst-frame.json").string() + "\"}\n";
    const auto run = RunToolboxCommand({"--headless", "--data-dir", (*folder / "data").string(), "--ui-script",
                                        file.string(), "play", (*folder / "tenth.tfs").string(), "--results",
                                        (*folder / "tenth-results").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string texts = DumpTexts(Dump("worst-frame.json"));
    std::smatch worst;
    ASSERT_TRUE(std::regex_search(texts, worst, std::regex(R"(最差回答：([0-9.]+) cm，在 ([0-9.]+) 秒)"))) << texts;
    EXPECT_NE(texts.find("位姿误差 " + std::string(worst[1]) + " cm"), std::string::npos) << texts;
}

// A folder chosen for a result slot loads its records; for an empty one the overlay and the legend
// say why nothing is replayed from it.
TEST_F(PlayCommandTest, AFolderAsAResultSlotLoadsItsRecordsOrSaysWhyNot) {
    const auto empty = *folder / "no-results";
    std::filesystem::create_directories(empty);
    const std::string bar = "TFSPlaybackToolbar/Bar/";
    const auto file = *folder / "folder-slot.jsonl";
    std::ofstream(file) << "{\"waitActive\": \"" + bar + "Buttons/Folder1\"}\n" + "{\"fileChoice\": \"" +
                               (*folder / "results").string() + "\"}\n{\"click\": \"" + bar + "Buttons/Folder1\"}\n" +
                               "{\"waitText\": \"" + bar + "TimelineSummary\", \"contains\": \"5 个回答\"}\n" +
                               "{\"fileChoice\": \"" + empty.string() + "\"}\n{\"click\": \"" + bar +
                               "Buttons/Folder2\"}\n" + "{\"waitText\": \"" + bar +
                               "TimelineLegend\", \"contains\": \"（无记录）\"}\n" + "{\"dump\": \"" +
                               Dump("folder-slot.json").string() + "\"}\n";
    const auto run = RunToolboxCommand({"--headless", "--data-dir", (*folder / "data").string(), "--ui-script",
                                        file.string(), "play", (*folder / "walk.tfs").string(), "--paused"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string texts = DumpTexts(Dump("folder-slot.json"));
    const json overlay = json::parse(std::ifstream(Dump("folder-slot.json")))["overlay"];
    EXPECT_TRUE(std::find(overlay.begin(), overlay.end(), "结果 2（no-results）中没有结果记录（*.png.json）") !=
                overlay.end())
        << overlay.dump();
    EXPECT_NE(texts.find("结果 1（下排）：results   结果 2（上排）：no-results（无记录）\n"), std::string::npos)
        << texts;
}

// From the menu of the desktop that plays the authoring editor: the third entry opens the desk
// replay with its file panel.
TEST_F(PlayCommandTest, TheMenusDeskReplayEntryOpensTheReplayWithItsFilePanel) {
    const auto file = *folder / "menu.jsonl";
    std::ofstream(file) << "{\"fileChoice\": \"" + (*folder / "walk.tfs").string() + "\"}\n" +
                               "{\"click\": \"Canvas/Buttons/DeskReplayButton\"}\n" +
                               "{\"waitScene\": \"FrameStreamPlayback\"}\n" +
                               "{\"waitText\": \"TFSPlaybackToolbar/Bar/RecordingName\", \"equals\": \"walk.tfs\"}\n" +
                               "{\"waitText\": \"TFSPlaybackToolbar/Bar/PlayerTime\", \"contains\": \"播放中\"}\n";
    const auto run = RunToolboxCommand({"--headless", "--platform", "LinuxEditor", "--data-dir",
                                        (*folder / "menu-data").string(), "--ui-script", file.string()});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
}

TEST_F(PlayCommandTest, OnAndroidTheToolbarOnlyWarns) {
    const auto run =
        RunToolboxCommand({"--headless", "--frames", "5", "--platform", "Android", "--data-dir",
                           (*folder / "data").string(), "--dump-ui", "play", (*folder / "walk.tfs").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("TFSPlaybackToolbar can only be used in editor. Please remove the tool(s) before build."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("播放中"), std::string::npos);
}

}  // namespace
