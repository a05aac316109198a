// vela-toolbox regress end to end: the reference set (scripts/make-reference-set.sh) replayed against
// vela-localcloud serving its world, the gates it must pass, a simulated client fault it must catch,
// shards that join into the whole run, and the report as a browser (Debian's chromium) draws it.
#include "engine/render/Texture2D.h"
#include "support/CommandRun.h"
#include "support/LocalCloudProcess.h"
#include "support/PictureFile.h"
#include "support/PostgresServer.h"
#include "support/SharedBuildFixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;
using Tessel::Testing::RunCommand;
using Tessel::Testing::RunToolboxCommand;

// Goes to the toolbox as --app-id, through RegressArguments or, in the two tests that spell their
// command out, directly.
constexpr const char* Lobby = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
// Handed to RunToolboxCommand beside the arguments and never among them, so no command line in
// these tests contains it.
constexpr const char* Password = "vela-demo\n";

// The reference set of this build, made once and shared by the suite's test processes.
std::filesystem::path SharedReferenceSet() {
    // The script's path serves twice: as one of the two files the fixture is told the set is made
    // from, and as the program that fills the folder.
    const std::filesystem::path script = std::filesystem::path(VELA_SOURCE_DIR) / "scripts" / "make-reference-set.sh";
    return Tessel::Testing::SharedBuildFixture(
        "regress-reference-set", {VELA_TOOLBOX_EXE, script}, [&](const std::filesystem::path& folder) {
            // Going through env sets VELA_TOOLBOX for the script alone and leaves this test
            // process's own environment as it was.
            const auto run = RunCommand("/usr/bin/env", {"VELA_TOOLBOX=" + std::string(VELA_TOOLBOX_EXE), "bash",
                                                         script.string(), folder.string()});
            // An exception is needed here: a gtest assertion would only leave this lambda, and the
            // caller would go on with a half-filled folder. The script's stderr travels in the
            // message.
            if (run.exitStatus != 0) throw std::runtime_error("make-reference-set.sh failed: " + run.err);
        });
}

// Puts the fixed options first and the caller's words last, so a test can add recordings and
// options freely. An empty list gives a command without any recording, which the usage test relies
// on.
std::vector<std::string> RegressArguments(const std::filesystem::path& network, std::vector<std::string> extra) {
    std::vector<std::string> arguments{"regress", "--user", "demo", "--app-id", Lobby, "--network", network.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// Writes the settings that lead a toolbox to this one server: its CA file and where to connect.
// They are of use only while that server process lives, so each server needs a file of its own.
std::filesystem::path WriteNetworkSettings(const std::filesystem::path& file,
                                           const Tessel::Vela::Testing::LocalCloudProcess& cloud) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a toolbox can read it. The inner braces make "connectTo" an array with one entry.
    std::ofstream(file) << json{{"caFile", cloud.CaPath().string()}, {"connectTo", {cloud.ConnectTo()}}}.dump();
    return file;
}

// One passing run of the whole set with its report, shared like the set (the replay is paced by the
// recordings, so every run of this build gives the same answers). "outcome.json" keeps its exit
// status and output.
std::filesystem::path SharedPassingRun(const std::filesystem::path& set) {
    return Tessel::Testing::SharedBuildFixture(
        "regress-passing-run", {VELA_TOOLBOX_EXE, VELA_LOCALCLOUD_EXE, set}, [&](const std::filesystem::path& folder) {
            const Tessel::Vela::Testing::LocalCloudProcess cloud(
                Tessel::Vela::Testing::LocalCloudProcess::Options{.World = set / "world"});
            const auto network = WriteNetworkSettings(folder / "network.json", cloud);
            const auto run = RunToolboxCommand(
                RegressArguments(network, {(set / "recordings").string(), "--jobs", "4", "--report",
                                           (folder / "report").string(), "--world", (set / "world").string()}),
                Password);
            std::ofstream(folder / "outcome.json")
                << json{{"exitStatus", run.exitStatus}, {"out", run.out}, {"err", run.err}}.dump();
        });
}

// The server on the reference set's world, and (once asked for) one passing run of the set.
struct ReferenceSet {
    std::filesystem::path folder;  // this process's own files
    std::filesystem::path recordings;
    std::filesystem::path network;
    std::filesystem::path passingRun;  // the shared passing run (SharedPassingRun)
    std::filesystem::path report;      // its report folder
    std::unique_ptr<Tessel::Vela::Testing::LocalCloudProcess> cloud;
    // Empty until PassingRun first reads outcome.json, and not changed after that.
    std::optional<Tessel::Testing::CommandOutcome> passing;

    ReferenceSet() {
        const std::filesystem::path set = SharedReferenceSet();
        folder = std::filesystem::temp_directory_path() / ("vela-regress-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        recordings = set / "recordings";
        cloud = std::make_unique<Tessel::Vela::Testing::LocalCloudProcess>(
            Tessel::Vela::Testing::LocalCloudProcess::Options{.World = set / "world"});
        network = WriteNetworkSettings(folder / "network.json", *cloud);
        passingRun = SharedPassingRun(set);
        report = passingRun / "report";
    }
    ~ReferenceSet() {
        cloud.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::vector<std::string> Regress(std::vector<std::string> extra) const {
        return RegressArguments(network, std::move(extra));
    }
    // How many sign-ins the stand-in cloud has logged so far.
    std::ptrdiff_t SignInsAtTheServer() const {
        const json log = json::parse(cloud->Requests());
        return std::count_if(log["requests"].begin(), log["requests"].end(),
                             [](const json& entry) { return entry.value("path", "") == "/user/login/mobile"; });
    }
    const Tessel::Testing::CommandOutcome& PassingRun() {
        if (!passing) {
            const json outcome = json::parse(std::ifstream(passingRun / "outcome.json"));
            passing = Tessel::Testing::CommandOutcome{
                outcome["exitStatus"].get<int>(), outcome["out"].get<std::string>(), outcome["err"].get<std::string>()};
        }
        return *passing;
    }
};

// Under the thread sanitizer the toolbox renders the set's frames far too slowly for a test; the
// runner's threads are checked there by tests/regress (RegressionRunTest), with a stand-in toolbox.
#if defined(__SANITIZE_THREAD__)
constexpr bool RendersTooSlowly = true;
#else
constexpr bool RendersTooSlowly = false;
#endif

// One ReferenceSet serves the tests of a process, from before the first until after the last.
// Tests may write under shared->folder, each under names of its own, but must only read the set
// and the passing run, which other processes use too.
class RegressCommandTest : public ::testing::Test {
protected:
    // When rendering is too slow nothing is built and the pointer stays null. That holds only
    // because SetUp then skips each test before its body can use the pointer.
    static void SetUpTestSuite() {
        if (!RendersTooSlowly) shared = new ReferenceSet();
    }
    void SetUp() override {
        if (RendersTooSlowly) GTEST_SKIP() << "rendering the reference set under the thread sanitizer takes too long";
    }
    // Deleting a null pointer does nothing, so this also suits a suite whose tests were skipped.
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    // A missing or broken file makes the parser throw, which gtest reports as a failure of the
    // running test.
    static json ReadJson(const std::filesystem::path& file) { return json::parse(std::ifstream(file)); }
    // Indexes the recordings by name so that tests don't depend on their order. Two entries with
    // one name would collapse into one, which the count check after the call brings to light.
    static std::map<std::string, json> ByName(const json& report) {
        std::map<std::string, json> recordings;
        for (const json& recording : report["recordings"]) recordings[recording["name"]] = recording;
        return recordings;
    }
    static ReferenceSet* shared;
};

ReferenceSet* RegressCommandTest::shared = nullptr;

TEST_F(RegressCommandTest, TheReferenceSetPassesItsGatesWithTheWellLitRecordingUnderACentimetreAndATenthOfADegree) {
    const auto& run = shared->PassingRun();
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("passed: every gate holds for 5 recordings"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("5/5"), std::string::npos) << run.err;  // the progress bar
    EXPECT_EQ(run.err.find("vela-demo"), std::string::npos);
    const json report = ReadJson(shared->report / "report.json");
    EXPECT_EQ(report["passed"], true);
    EXPECT_TRUE(report["failures"].empty());
    const auto recordings = ByName(report);
    ASSERT_EQ(recordings.size(), 5u) << report.dump();
    for (const auto& [name, recording] : recordings) {
        // What each case reaches, for whoever reads the test log.
        std::cout << name << ": found " << recording["found"] << "/" << recording["examined"] << ", position median "
                  << recording["positionCm"]["median"] << " cm p90 " << recording["positionCm"]["p90"]
                  << " cm, rotation median " << recording["rotationDegrees"]["median"] << " deg\n";
    }
    const json& wellLit = recordings.at("well-lit.tfs");
    EXPECT_LT(wellLit["positionCm"]["median"].get<double>(), 1.0);
    EXPECT_LT(wellLit["rotationDegrees"]["median"].get<double>(), 0.1);
    EXPECT_GE(wellLit["foundRatio"].get<double>(), 0.8);
    for (const char* name : {"dim.tfs", "fast-turn.tfs", "few-tags.tfs"}) {
        EXPECT_GT(recordings.at(name)["found"].get<int>(), 0) << name;
        EXPECT_TRUE(recordings.at(name)["groundTruth"].get<bool>()) << name;
    }
    const json& bare = recordings.at("no-tags.tfs");
    EXPECT_EQ(bare["expectedOutcome"], "NotFound");
    EXPECT_EQ(bare["found"], 0);
    EXPECT_GT(bare["examined"].get<int>(), 0);
    // The worst answers come with their frames; a recording expected to be NotFound has none to show
    // for its NotFound answers, which are what it should give.
    EXPECT_FALSE(recordings.at("fast-turn.tfs")["thumbnails"].empty());
    EXPECT_TRUE(bare["thumbnails"].empty()) << bare["thumbnails"].dump();

    // Each walk from above: the true path, every answer where the camera stood, inside the extents, and
    // the located block's tags from the world's tag map.
    for (const auto& [name, recording] : recordings) {
        ASSERT_TRUE(recording.contains("walk")) << name;
        const json& walk = recording["walk"];
        EXPECT_GT(walk["path"].size(), 10u) << name;
        EXPECT_EQ(walk["answers"].size(), recording["points"].size()) << name;
        const auto inside = [&](const json& p) {
            return p[0] > walk["min"][0] && p[0] < walk["max"][0] && p[1] > walk["min"][1] && p[1] < walk["max"][1];
        };
        for (const json& answer : walk["answers"]) EXPECT_TRUE(inside(answer["at"])) << name << answer.dump();
        for (const json& tag : walk["tags"]) EXPECT_TRUE(inside(tag["centre"])) << name << tag.dump();
    }
    EXPECT_EQ(recordings.at("well-lit.tfs")["walk"]["tags"].size(), 24u);
    EXPECT_EQ(recordings.at("few-tags.tfs")["walk"]["tags"].size(), 10u);
    EXPECT_TRUE(bare["walk"]["tags"].empty());  // nothing was found, so no block to show the tags of
    std::set<std::string> colours;
    for (const json& answer : bare["walk"]["answers"]) {
        if (answer["status"] == "NotFound") colours.insert(answer["colour"].get<std::string>());
    }
    EXPECT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours.count(recordings.at("well-lit.tfs")["walk"]["answers"].back()["colour"]), 0u);
}

TEST_F(RegressCommandTest, ASimulatedClientFaultFailsTheRunWithExitOneNamingTheGate) {
    // Without a passing run its report would be no fair baseline, and the failures below could not
    // be put down to the simulated fault.
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;  // the baseline
    const auto run =
        RunToolboxCommand(shared->Regress({shared->recordings.string(), "--jobs", "4", "--simulate-client-fault",
                                           "image-turned", "--baseline", (shared->report / "report.json").string()}),
                          Password);
    EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
    // Two separate gates must notice the fault: one that judges the median position by itself, and
    // one that compares it with the baseline report.
    EXPECT_NE(run.err.find("regress: gate median-position failed for well-lit.tfs"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("regress: gate baseline-median-position failed for well-lit.tfs"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("failed:"), std::string::npos) << run.out;
    // The recording that must find nothing still finds nothing: it passes.
    EXPECT_EQ(run.err.find("failed for no-tags.tfs"), std::string::npos) << run.err;
}

TEST_F(RegressCommandTest, ABaselineThatFoundMoreFailsTheRecordingThatNowFindsLess) {
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;
    // The report is changed in memory and saved under this process's folder. Editing the shared
    // file would spoil the baseline for other tests and processes.
    json baseline = ReadJson(shared->report / "report.json");
    for (json& recording : baseline["recordings"]) {
        // 1.0 is the highest ratio there can be, so the test rests on few-tags.tfs really finding
        // less than that. The other recordings keep their true values.
        if (recording["name"] == "few-tags.tfs") recording["foundRatio"] = 1.0;
    }
    const std::filesystem::path file = shared->folder / "better-baseline.json";
    std::ofstream(file) << baseline.dump();
    // Only one recording is replayed against a baseline that lists five, so the failure named
    // below concerns the one that was changed.
    const auto run = RunToolboxCommand(
        shared->Regress({(shared->recordings / "few-tags.tfs").string(), "--baseline", file.string()}), Password);
    EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("regress: gate baseline-found-ratio failed for few-tags.tfs"), std::string::npos) << run.err;
}

// Runs the two halves separately, merges their reports and compares the result with the shared
// whole run, entry by entry.
TEST_F(RegressCommandTest, TheShardsOfTheSetJoinIntoTheWholeRun) {
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;  // the whole run to compare with
    std::vector<std::string> reports;
    std::size_t taken = 0;
    for (const char* shard : {"1/2", "2/2"}) {
        // The first character of the shard tells the folders apart: "1/2" gives shard-1 and "2/2"
        // gives shard-2.
        const std::filesystem::path folder = shared->folder / (std::string("shard-") + shard[0]);
        const auto run = RunToolboxCommand(shared->Regress({shared->recordings.string(), "--shard", shard, "--jobs",
                                                            "3", "--report", folder.string()}),
                                           Password);
        ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
        const json report = ReadJson(folder / "report.json");
        EXPECT_EQ(report["shard"], shard);
        // The sizes are added up over both shards. How the five recordings are divided is left
        // open; only the sum is checked after the loop.
        taken += report["recordings"].size();
        reports.push_back((folder / "report.json").string());
    }
    EXPECT_EQ(taken, 5u);
    const std::filesystem::path merged = shared->folder / "merged";
    // Merging works on the report files alone, so it gets no user, network settings or password.
    std::vector<std::string> arguments{"regress", "merge"};
    arguments.insert(arguments.end(), reports.begin(), reports.end());
    arguments.insert(arguments.end(), {"--report", merged.string()});
    const auto run = RunToolboxCommand(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    const json whole = ReadJson(shared->report / "report.json");
    const json joined = ReadJson(merged / "report.json");
    // An empty shard marks a report of the whole set, where the halves carried "1/2" and "2/2".
    EXPECT_EQ(joined["shard"], "");
    EXPECT_EQ(joined["passed"], true);
    // Stops here if the lengths differ, because the loop below uses one index for both lists.
    ASSERT_EQ(joined["recordings"].size(), whole["recordings"].size());
    // Comparing by position means the merge must also restore the order of the whole run,
    // whichever shard a recording came from.
    for (std::size_t i = 0; i < whole["recordings"].size(); ++i) {
        EXPECT_EQ(joined["recordings"][i]["name"], whole["recordings"][i]["name"]);
        // Paced by the recordings, each replay sends the same frames in every run.
        EXPECT_EQ(joined["recordings"][i]["answers"], whole["recordings"][i]["answers"]);
    }
    EXPECT_TRUE(std::filesystem::exists(merged / "report.html"));
}

// The frame timestamps of each recording's answers, by recording name.
std::map<std::string, std::vector<double>> SentFrames(const json& report) {
    std::map<std::string, std::vector<double>> frames;
    for (const json& recording : report["recordings"]) {
        for (const json& point : recording["points"]) {
            frames[recording["name"]].push_back(point["frameTimestamp"].get<double>());
        }
    }
    return frames;
}

// Played at the recordings' own pace, the replays send the very frames they send at full speed.
TEST_F(RegressCommandTest, AtTheRecordingsOwnPaceTheSameFramesGoOut) {
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;
    const std::filesystem::path folder = shared->folder / "real-time";
    const auto run = RunToolboxCommand(
        shared->Regress({shared->recordings.string(), "--jobs", "5", "--real-time", "--report", folder.string()}),
        Password);
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    const auto fast = SentFrames(ReadJson(shared->report / "report.json"));
    ASSERT_EQ(fast.size(), 5u);
    EXPECT_EQ(SentFrames(ReadJson(folder / "report.json")), fast);
}

// Ten replays at eight at a time against a group that grants 20 requests a second (the sample world's):
// they share the rate, so the service refuses none of them for the client's pace, and the frames are
// those of the unhurried run.
TEST_F(RegressCommandTest, EightReplaysAtOnceStayUnderTheGroupsRate) {
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;
    const std::filesystem::path world = shared->folder / "world-20";
    std::filesystem::copy(shared->recordings.parent_path() / "world", world, std::filesystem::copy_options::recursive);
    json groups = ReadJson(world / "groups.json");
    for (json& group : groups) {
        if (group["id"] == "grp-campus-01") group["qps"] = 20;
    }
    std::ofstream(world / "groups.json") << groups.dump();
    const Tessel::Vela::Testing::LocalCloudProcess cloud(
        Tessel::Vela::Testing::LocalCloudProcess::Options{.World = world});
    const auto network = WriteNetworkSettings(shared->folder / "network-20.json", cloud);
    const std::filesystem::path twice = shared->folder / "twice";
    std::filesystem::create_directories(twice);
    for (const auto& entry : std::filesystem::directory_iterator(shared->recordings)) {
        for (const char* copy : {"a-", "b-"}) {
            std::filesystem::copy_file(entry.path(), twice / (copy + entry.path().filename().string()));
        }
    }
    const std::filesystem::path folder = shared->folder / "rate-20";
    const auto run = RunToolboxCommand(
        RegressArguments(network, {twice.string(), "--jobs", "8", "--report", folder.string()}), Password);
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    const json report = ReadJson(folder / "report.json");
    ASSERT_EQ(report["recordings"].size(), 10u);
    const auto unhurried = SentFrames(ReadJson(shared->report / "report.json"));
    for (const auto& [name, frames] : SentFrames(report)) {
        EXPECT_EQ(frames, unhurried.at(name.substr(2))) << name;
    }
    for (const json& recording : report["recordings"]) {
        EXPECT_EQ(recording["refusedForPace"], 0) << recording["name"];
        for (const json& point : recording["points"]) EXPECT_NE(point["status"], "QpsLimitExceeded");
    }
}

TEST_F(RegressCommandTest, AWrongPasswordFailsOnceAtTheSignInBeforeAnyReplayAndIsNeverShown) {
    const auto before = shared->SignInsAtTheServer();
    const auto run =
        RunToolboxCommand(shared->Regress({shared->recordings.string(), "--jobs", "4"}), "not-the-password\n");
    EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("sign-in failed for user demo: wrong user name or password"), std::string::npos) << run.err;
    // One message, and no replay was started: no table, no gate, one sign-in at the server.
    EXPECT_EQ(run.err.find("sign-in failed"), run.err.rfind("sign-in failed")) << run.err;
    EXPECT_EQ(run.err.find("gate replay"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(shared->SignInsAtTheServer() - before, 1);
    EXPECT_EQ(run.err.find("not-the-password"), std::string::npos);
}

// The network settings given to the toolbox before the sub-command reach every replay (each a child
// process): their sign-ins arrive at the server those settings point to, one per replay after the
// run's own.
TEST_F(RegressCommandTest, TheToolboxsNetworkSettingsReachEveryReplay) {
    const auto before = shared->SignInsAtTheServer();
    const auto run = RunToolboxCommand({"--network", shared->network.string(), "regress", "--user", "demo", "--app-id",
                                        Lobby, shared->recordings.string(), "--jobs", "4"},
                                       Password);
    std::size_t recordings = 0;
    for (const auto& entry : std::filesystem::directory_iterator(shared->recordings))
        recordings += entry.path().extension() == ".tfs" ? 1 : 0;
    ASSERT_GT(recordings, 0u);
    EXPECT_EQ(static_cast<std::size_t>(shared->SignInsAtTheServer() - before), recordings + 1) << run.out << run.err;
}

TEST_F(RegressCommandTest, UsageErrorsExitWithTwo) {
    const std::string set = shared->recordings.string();
    // In order: no recording, a shard number above the shard count, a shard that is no fraction,
    // zero jobs, a recording that does not exist, no user, and a merge without reports.
    const std::vector<std::vector<std::string>> cases = {
        shared->Regress({}),
        shared->Regress({set, "--shard", "3/2"}),
        shared->Regress({set, "--shard", "half"}),
        shared->Regress({set, "--jobs", "0"}),
        shared->Regress({(shared->folder / "missing.tfs").string()}),
        {"regress", set, "--app-id", Lobby},
        {"regress", "merge"},
    };
    for (const auto& arguments : cases) {
        const auto run = RunToolboxCommand(arguments, Password);
        EXPECT_EQ(run.exitStatus, 2) << arguments.back() << ": " << run.err;
        // A refused command must leave stdout empty, so that a reader of the output never takes an
        // error for a result.
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(RegressCommandTest, TheHtmlReportDrawsItsChartsInHeadlessChromiumAndItsScreenshotIsWritten) {
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;
    const std::string page = "file://" + (shared->report / "report.html").string();
    const std::string profile = "--user-data-dir=" + (shared->folder / "chromium").string();
    const std::vector<std::string> headless{"--headless",        "--no-sandbox",   "--disable-gpu",
                                            "--hide-scrollbars", "--no-first-run", profile};
    auto dom = headless;
    dom.insert(dom.end(), {"--virtual-time-budget=5000", "--dump-dom", page});
    const auto drawn = RunCommand("/usr/bin/chromium", dom);
    ASSERT_EQ(drawn.exitStatus, 0) << drawn.err;
    // The page marks its body once all three charts were made; a broken library or data leaves it bare.
    EXPECT_NE(drawn.out.find("data-charts=\"3\""), std::string::npos) << drawn.out.substr(0, 2000);
    // And one walk picture for each of the five recordings with ground truth.
    EXPECT_NE(drawn.out.find("data-walks=\"5\""), std::string::npos) << drawn.out.substr(0, 2000);
    EXPECT_NE(drawn.out.find("well-lit.tfs"), std::string::npos);
    EXPECT_NE(drawn.out.find("data:image/jpeg;base64,"), std::string::npos);

    const std::filesystem::path screenshot = std::filesystem::current_path() / "regress-report.png";
    std::filesystem::remove(screenshot);
    auto shot = headless;
    shot.insert(shot.end(), {"--window-size=1280,1400", "--screenshot=" + screenshot.string(), page});
    const auto taken = RunCommand("/usr/bin/chromium", shot);
    ASSERT_EQ(taken.exitStatus, 0) << taken.err;
    ASSERT_TRUE(std::filesystem::exists(screenshot)) << taken.err;
    Tessel::Engine::Texture2D picture(1, 1);
    std::string error;
    ASSERT_TRUE(Tessel::Testing::ReadPictureFile(screenshot, picture, error)) << error;
    EXPECT_EQ(picture.width(), 1280);
    // Every recording passed, so the found-ratio chart's bars are drawn in the passing green.
    std::size_t green = 0;
    for (const Tessel::Engine::Color32 c : picture.GetPixels32()) {
        if (c.r == 0x2c && c.g == 0xa0 && c.b == 0x2c) ++green;
    }
    EXPECT_GT(green, 2000u) << "no found-ratio bars in " << screenshot;
}

// The lines of `regress history`, each read as JSON.
std::vector<json> HistoryLines(const std::string& out) {
    std::vector<json> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) lines.push_back(json::parse(line));
    return lines;
}

// Headless chromium's view of a page once its scripts ran.
Tessel::Testing::CommandOutcome DrawnPage(const std::filesystem::path& page, const std::filesystem::path& profile,
                                          const std::filesystem::path& screenshot = {}) {
    std::vector<std::string> arguments{"--headless",        "--no-sandbox",   "--disable-gpu",
                                       "--hide-scrollbars", "--no-first-run", "--user-data-dir=" + profile.string()};
    if (screenshot.empty()) {
        arguments.insert(arguments.end(), {"--virtual-time-budget=5000", "--dump-dom"});
    } else {
        arguments.insert(arguments.end(), {"--window-size=1280,1500", "--screenshot=" + screenshot.string()});
    }
    arguments.push_back("file://" + page.string());
    return RunCommand("/usr/bin/chromium", arguments);
}

TEST_F(RegressCommandTest, TheHistoryKeepsEachRunAndTheTrendNamesTheRunAtWhichAGateBeganToFail) {
    const std::string history = (shared->folder / "history.sqlite").string();
    const std::vector<std::string> set{(shared->recordings / "well-lit.tfs").string(),
                                       (shared->recordings / "no-tags.tfs").string()};
    const auto regress = [&](std::vector<std::string> extra, const std::string& report) {
        std::vector<std::string> arguments = set;
        arguments.insert(arguments.end(), {"--jobs", "2", "--history", history, "--report", report});
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunToolboxCommand(shared->Regress(arguments), Password);
    };
    const auto first = regress({}, (shared->folder / "run-1").string());
    ASSERT_EQ(first.exitStatus, 0) << first.out << first.err;
    EXPECT_NE(first.err.find("regress: run 1 kept in history " + history), std::string::npos) << first.err;
    for (const char* run : {"run-2", "run-3"}) {
        const auto faulty = regress({"--simulate-client-fault", "image-turned"}, (shared->folder / run).string());
        EXPECT_EQ(faulty.exitStatus, 1) << faulty.out << faulty.err;
    }

    const auto listed = RunToolboxCommand({"regress", "history", history});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    const std::vector<json> runs = HistoryLines(listed.out);
    ASSERT_EQ(runs.size(), 3u) << listed.out;
    const json whole = ReadJson(shared->folder / "run-1" / "report.json");
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i]["run"], i + 1);
        EXPECT_EQ(runs[i]["appId"], Lobby);
        EXPECT_EQ(runs[i]["serviceName"], "Lobby");  // as the account's catalogue names it
        EXPECT_EQ(runs[i]["recordings"], 2);
        EXPECT_EQ(runs[i]["verdict"], i == 0 ? "passed" : "failed");
        EXPECT_FALSE(runs[i]["clientVersion"].get<std::string>().empty());
        for (const char* member : {"time", "foundRatio", "medianPositionCm", "medianResponseMs"})
            EXPECT_TRUE(runs[i].contains(member)) << member;
    }
    EXPECT_EQ(runs[0]["time"], whole["created"]);
    const auto lastTwo = RunToolboxCommand({"regress", "history", history, "--last", "2"});
    ASSERT_EQ(lastTwo.exitStatus, 0) << lastTwo.err;
    ASSERT_EQ(HistoryLines(lastTwo.out).size(), 2u);
    EXPECT_EQ(HistoryLines(lastTwo.out).front()["run"], 2);
    EXPECT_LT(runs[0]["medianPositionCm"].get<double>(), 1.0);
    EXPECT_GT(runs[1]["medianPositionCm"].get<double>(), 100.0);  // the block lands metres off

    const auto worse = RunToolboxCommand({"regress", "compare", history, "1", "2"});
    EXPECT_EQ(worse.exitStatus, 1) << worse.out << worse.err;
    EXPECT_NE(worse.out.find("worse: well-lit.tfs median position"), std::string::npos) << worse.out;
    EXPECT_EQ(worse.out.find("worse: no-tags.tfs"), std::string::npos) << worse.out;  // it still finds nothing
    const auto same = RunToolboxCommand({"regress", "compare", history, "2", "3"});
    EXPECT_EQ(same.exitStatus, 0) << same.out << same.err;
    EXPECT_NE(same.out.find("no figure got worse"), std::string::npos) << same.out;
    const auto missing = RunToolboxCommand({"regress", "compare", history, "1", "9"});
    EXPECT_EQ(missing.exitStatus, 2) << missing.err;
    EXPECT_NE(missing.err.find("has no run 9"), std::string::npos) << missing.err;

    const std::filesystem::path page = shared->folder / "run-3" / "report.html";
    const auto drawn = DrawnPage(page, shared->folder / "chromium-trend");
    ASSERT_EQ(drawn.exitStatus, 0) << drawn.err;
    EXPECT_NE(drawn.out.find("data-trend=\"3\""), std::string::npos) << drawn.out.substr(0, 3000);
    EXPECT_NE(drawn.out.find("service Lobby (" + std::string(Lobby) + ")"), std::string::npos);
    EXPECT_NE(drawn.out.find("gate median-position began to fail at run 2"), std::string::npos)
        << drawn.out.substr(0, 3000);
    const std::filesystem::path screenshot = std::filesystem::current_path() / "regress-report-trend.png";
    std::filesystem::remove(screenshot);
    const auto shot = DrawnPage(page, shared->folder / "chromium-trend", screenshot);
    ASSERT_EQ(shot.exitStatus, 0) << shot.err;
    EXPECT_TRUE(std::filesystem::exists(screenshot));
}

// The set's shards side by side through GNU parallel, one job per index as a scheduler would start
// them: `environment` (with {} for the index) before the toolbox, the password from a private file.
Tessel::Testing::CommandOutcome RunFleet(const ReferenceSet& set, const std::string& environment,
                                         const std::vector<std::string>& regress,
                                         const std::vector<std::string>& indices) {
    const std::filesystem::path passwordFile = set.folder / "password";
    std::ofstream(passwordFile) << Password;
    ::chmod(passwordFile.c_str(), 0600);
    std::string command = environment + " " + VELA_TOOLBOX_EXE;
    for (const std::string& argument : set.Regress(regress)) command += " " + argument;
    command += " < " + passwordFile.string();
    std::vector<std::string> arguments{"--will-cite", "--jobs", std::to_string(indices.size()),
                                       "--tag",       command,  ":::"};
    arguments.insert(arguments.end(), indices.begin(), indices.end());
    return RunCommand("/usr/bin/parallel", arguments);
}

// A fleet on one machine: GNU parallel starts the shards as a Kubernetes Indexed Job would (each with
// its JOB_COMPLETION_INDEX), each writes its own report folder and the one history file; merged they
// are the whole run.
TEST_F(RegressCommandTest, ShardsStartedByGnuParallelJoinIntoTheWholeRun) {
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;
    const std::filesystem::path history = shared->folder / "fleet.sqlite";
    const auto fleet = RunFleet(*shared, "JOB_COMPLETION_INDEX={}",
                                {shared->recordings.string(), "--shard-from-env", "--shards", "3", "--report",
                                 (shared->folder / "fleet-{}").string(), "--history", history.string()},
                                {"0", "1", "2"});
    ASSERT_EQ(fleet.exitStatus, 0) << fleet.out << fleet.err;

    std::vector<std::string> merge{"regress", "merge"};
    for (const char* index : {"0", "1", "2"}) {
        const std::filesystem::path report = shared->folder / (std::string("fleet-") + index) / "report.json";
        EXPECT_EQ(ReadJson(report)["shard"], std::to_string(std::stoi(index) + 1) + "/3");
        merge.push_back(report.string());
    }
    merge.insert(merge.end(), {"--report", (shared->folder / "fleet-merged").string()});
    const auto merged = RunToolboxCommand(merge);
    ASSERT_EQ(merged.exitStatus, 0) << merged.out << merged.err;
    const json whole = ReadJson(shared->report / "report.json");
    const json joined = ReadJson(shared->folder / "fleet-merged" / "report.json");
    EXPECT_EQ(joined["passed"], whole["passed"]);
    ASSERT_EQ(joined["recordings"].size(), whole["recordings"].size());
    for (std::size_t i = 0; i < whole["recordings"].size(); ++i) {
        EXPECT_EQ(joined["recordings"][i]["name"], whole["recordings"][i]["name"]);
        EXPECT_EQ(joined["recordings"][i]["answers"], whole["recordings"][i]["answers"]);
        EXPECT_EQ(joined["recordings"][i]["failures"].size(), whole["recordings"][i]["failures"].size());
    }

    const auto listed = RunToolboxCommand({"regress", "history", history.string()});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    std::set<std::string> shards;
    std::size_t recordings = 0;
    for (const json& run : HistoryLines(listed.out)) {
        shards.insert(run["shard"].get<std::string>());
        recordings += run["recordings"].get<std::size_t>();
    }
    EXPECT_EQ(shards, (std::set<std::string>{"1/3", "2/3", "3/3"})) << listed.out;
    EXPECT_EQ(recordings, whole["recordings"].size());
}

// The tasks of a Slurm array (--array=1-2) write into one history on a PostgreSQL server, whose
// password is in the URL they were given and in nothing they print.
TEST_F(RegressCommandTest, SlurmArrayTasksStartedByGnuParallelShareOnePostgresHistory) {
    std::string whyNot;
    const auto server = Tessel::Testing::PostgresServer::Start(whyNot);
    if (!server) GTEST_SKIP() << "no PostgreSQL server could be started here: " << whyNot;
    const std::string url = server->CreateDatabase("fleet");
    const auto fleet = RunFleet(*shared, "SLURM_ARRAY_TASK_ID={} SLURM_ARRAY_TASK_COUNT=2 SLURM_ARRAY_TASK_MIN=1",
                                {shared->recordings.string(), "--shard-from-env", "--history", url}, {"1", "2"});
    ASSERT_EQ(fleet.exitStatus, 0) << fleet.out << fleet.err;
    EXPECT_EQ(fleet.out.find(server->Password()), std::string::npos);
    EXPECT_EQ(fleet.err.find(server->Password()), std::string::npos);
    EXPECT_NE(fleet.err.find("kept in history postgresql://vela:***@127.0.0.1"), std::string::npos) << fleet.err;

    const auto listed = RunToolboxCommand({"regress", "history", url});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    std::set<std::string> shards;
    std::size_t recordings = 0;
    for (const json& run : HistoryLines(listed.out)) {
        shards.insert(run["shard"].get<std::string>());
        recordings += run["recordings"].get<std::size_t>();
        EXPECT_EQ(run["verdict"], "passed");
    }
    EXPECT_EQ(shards, (std::set<std::string>{"1/2", "2/2"})) << listed.out;
    EXPECT_EQ(recordings, 5u);
}

TEST_F(RegressCommandTest, TheShardFromTheEnvironmentIsRefusedWithExitTwoWhenTheSchedulersVariablesDoNotFit) {
    const std::string set = shared->recordings.string();
    const auto run = RunCommand(
        "/usr/bin/env",
        [&] {
            std::vector<std::string> arguments{"JOB_COMPLETION_INDEX=3", VELA_TOOLBOX_EXE};
            for (const std::string& argument : shared->Regress({set, "--shard-from-env", "--shards", "3"}))
                arguments.push_back(argument);
            return arguments;
        }(),
        Password);
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_NE(run.err.find("JOB_COMPLETION_INDEX=3 is not below --shards 3"), std::string::npos) << run.err;
    const auto both = RunToolboxCommand(shared->Regress({set, "--shard-from-env", "--shard", "1/2"}), Password);
    EXPECT_EQ(both.exitStatus, 2) << both.err;
}

// A history that cannot take the run fails the job, and the report is written all the same.
TEST_F(RegressCommandTest, AHistoryThatCannotBeReachedFailsTheJobButTheReportIsWritten) {
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;
    const std::filesystem::path folder = shared->folder / "unkept";
    const auto run = RunToolboxCommand({"regress", "merge", (shared->report / "report.json").string(), "--report",
                                        folder.string(), "--history", "postgresql://vela:hunter2@127.0.0.1:1/vela"});
    EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("regress: history postgresql://vela:***@127.0.0.1:1/vela"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("hunter2"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder / "report.json"));
    EXPECT_TRUE(std::filesystem::exists(folder / "report.html"));
}

// A history named by a FIFO or a folder is refused before anything opens it, as every writer
// refuses what is not its file: the job fails naming it, the report is written all the same, and
// reading it as a history fails the same way.
TEST_F(RegressCommandTest, AHistoryThatIsNotARegularFileIsRefusedAndTheReportIsWritten) {
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;
    const std::filesystem::path fifo = shared->folder / "history-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path folder = shared->folder / "history-folder";
    std::filesystem::create_directories(folder);
    for (const auto& [target, kind] : {std::pair{fifo, "a FIFO"}, std::pair{folder, "a folder"}}) {
        const std::filesystem::path report = shared->folder / ("report-beside-" + target.filename().string());
        const auto run = RunToolboxCommand({"regress", "merge", (shared->report / "report.json").string(), "--report",
                                            report.string(), "--history", target.string()});
        EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("history " + target.string() + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::string(kind) + ", not a regular file"), std::string::npos) << run.err;
        EXPECT_TRUE(std::filesystem::exists(report / "report.json"));
        const auto read = RunToolboxCommand({"regress", "history", target.string()});
        EXPECT_EQ(read.exitStatus, 1) << read.err;
        EXPECT_NE(read.err.find(std::string(kind) + ", not a regular file"), std::string::npos) << read.err;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// The same runs kept on a PostgreSQL server and in a SQLite file read back alike; the server's
// password, given in its URL, is never shown.
TEST_F(RegressCommandTest, AHistoryOnAPostgresServerGivesTheSameOutputsAsAFileAndNeverShowsItsPassword) {
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;
    std::string whyNot;
    const auto server = Tessel::Testing::PostgresServer::Start(whyNot);
    if (!server) GTEST_SKIP() << "no PostgreSQL server could be started here: " << whyNot;
    const std::string url = server->CreateDatabase("fleet");
    const std::string file = (shared->folder / "same.sqlite").string();
    const std::string report = (shared->report / "report.json").string();
    for (const std::string& history : {url, file}) {
        for (int i = 0; i < 2; ++i) {
            const auto kept = RunToolboxCommand({"regress", "merge", report, "--history", history});
            ASSERT_EQ(kept.exitStatus, 0) << kept.out << kept.err;
            EXPECT_EQ(kept.err.find(server->Password()), std::string::npos) << kept.err;
            EXPECT_EQ(kept.out.find(server->Password()), std::string::npos);
        }
    }
    const auto fromServer = RunToolboxCommand({"regress", "history", url});
    const auto fromFile = RunToolboxCommand({"regress", "history", file});
    ASSERT_EQ(fromServer.exitStatus, 0) << fromServer.err;
    EXPECT_EQ(HistoryLines(fromServer.out).size(), 2u);
    EXPECT_EQ(fromServer.out, fromFile.out);
    const auto compared = RunToolboxCommand({"regress", "compare", url, "1", "2"});
    EXPECT_EQ(compared.exitStatus, 0) << compared.out << compared.err;
    EXPECT_EQ(compared.out, RunToolboxCommand({"regress", "compare", file, "1", "2"}).out);

    // A wrong password: exit 1, the server's reason, the URL masked.
    std::string wrong = url;
    wrong.replace(wrong.find(server->Password()), server->Password().size(), "not-it");
    const auto refused = RunToolboxCommand({"regress", "history", wrong});
    EXPECT_EQ(refused.exitStatus, 1) << refused.err;
    EXPECT_NE(refused.err.find("postgresql://vela:***@127.0.0.1"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("not-it"), std::string::npos) << refused.err;
}

}  // namespace
