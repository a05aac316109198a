// vela-toolbox regress end to end: the reference set (scripts/make-reference-set.sh) replayed against
// vela-localcloud serving its world, the gates it must pass, a simulated client fault it must catch,
// shards that join into the whole run, and the report as a browser (Debian's chromium) draws it.
#include "engine/Texture2D.h"
#include "support/CommandRun.h"
#include "support/LocalCloudProcess.h"
#include "support/PictureFile.h"
#include "support/SharedBuildFixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>

namespace {

using nlohmann::json;
using Tessel::Testing::RunCommand;
using Tessel::Testing::RunToolboxCommand;

constexpr const char* Lobby = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
constexpr const char* Password = "vela-demo\n";

// The reference set of this build, made once and shared by the suite's test processes.
std::filesystem::path SharedReferenceSet() {
    const std::filesystem::path script = std::filesystem::path(VELA_SOURCE_DIR) / "scripts" / "make-reference-set.sh";
    return Tessel::Testing::SharedBuildFixture(
        "regress-reference-set", {VELA_TOOLBOX_EXE, script}, [&](const std::filesystem::path& folder) {
            const auto run = RunCommand("/usr/bin/env", {"VELA_TOOLBOX=" + std::string(VELA_TOOLBOX_EXE), "bash",
                                                         script.string(), folder.string()});
            if (run.exitStatus != 0) throw std::runtime_error("make-reference-set.sh failed: " + run.err);
        });
}

std::vector<std::string> RegressArguments(const std::filesystem::path& network, std::vector<std::string> extra) {
    std::vector<std::string> arguments{"regress", "--user", "demo", "--app-id", Lobby, "--network", network.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

std::filesystem::path WriteNetworkSettings(const std::filesystem::path& file,
                                           const Tessel::Vela::Testing::LocalCloudProcess& cloud) {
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
            const auto run = RunToolboxCommand(RegressArguments(network, {(set / "recordings").string(), "--jobs", "4",
                                                                          "--report", (folder / "report").string()}),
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

class RegressCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!RendersTooSlowly) shared = new ReferenceSet();
    }
    void SetUp() override {
        if (RendersTooSlowly) GTEST_SKIP() << "rendering the reference set under the thread sanitizer takes too long";
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    static json ReadJson(const std::filesystem::path& file) { return json::parse(std::ifstream(file)); }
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
    // The worst answers come with their frames.
    EXPECT_FALSE(recordings.at("fast-turn.tfs")["thumbnails"].empty());
}

TEST_F(RegressCommandTest, ASimulatedClientFaultFailsTheRunWithExitOneNamingTheGate) {
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;  // the baseline
    const auto run =
        RunToolboxCommand(shared->Regress({shared->recordings.string(), "--jobs", "4", "--simulate-client-fault",
                                           "image-turned", "--baseline", (shared->report / "report.json").string()}),
                          Password);
    EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("regress: gate median-position failed for well-lit.tfs"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("regress: gate baseline-median-position failed for well-lit.tfs"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("failed:"), std::string::npos) << run.out;
    // The recording that must find nothing still finds nothing: it passes.
    EXPECT_EQ(run.err.find("failed for no-tags.tfs"), std::string::npos) << run.err;
}

TEST_F(RegressCommandTest, ABaselineThatFoundMoreFailsTheRecordingThatNowFindsLess) {
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;
    json baseline = ReadJson(shared->report / "report.json");
    for (json& recording : baseline["recordings"]) {
        if (recording["name"] == "few-tags.tfs") recording["foundRatio"] = 1.0;
    }
    const std::filesystem::path file = shared->folder / "better-baseline.json";
    std::ofstream(file) << baseline.dump();
    const auto run = RunToolboxCommand(
        shared->Regress({(shared->recordings / "few-tags.tfs").string(), "--baseline", file.string()}), Password);
    EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("regress: gate baseline-found-ratio failed for few-tags.tfs"), std::string::npos) << run.err;
}

TEST_F(RegressCommandTest, TheShardsOfTheSetJoinIntoTheWholeRun) {
    ASSERT_EQ(shared->PassingRun().exitStatus, 0) << shared->PassingRun().err;  // the whole run to compare with
    std::vector<std::string> reports;
    std::size_t taken = 0;
    for (const char* shard : {"1/2", "2/2"}) {
        const std::filesystem::path folder = shared->folder / (std::string("shard-") + shard[0]);
        const auto run = RunToolboxCommand(shared->Regress({shared->recordings.string(), "--shard", shard, "--jobs",
                                                            "3", "--report", folder.string()}),
                                           Password);
        ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
        const json report = ReadJson(folder / "report.json");
        EXPECT_EQ(report["shard"], shard);
        taken += report["recordings"].size();
        reports.push_back((folder / "report.json").string());
    }
    EXPECT_EQ(taken, 5u);
    const std::filesystem::path merged = shared->folder / "merged";
    std::vector<std::string> arguments{"regress", "merge"};
    arguments.insert(arguments.end(), reports.begin(), reports.end());
    arguments.insert(arguments.end(), {"--report", merged.string()});
    const auto run = RunToolboxCommand(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    const json whole = ReadJson(shared->report / "report.json");
    const json joined = ReadJson(merged / "report.json");
    EXPECT_EQ(joined["shard"], "");
    EXPECT_EQ(joined["passed"], true);
    ASSERT_EQ(joined["recordings"].size(), whole["recordings"].size());
    for (std::size_t i = 0; i < whole["recordings"].size(); ++i) {
        EXPECT_EQ(joined["recordings"][i]["name"], whole["recordings"][i]["name"]);
        // Paced by the recordings, each replay sends the same frames in every run.
        EXPECT_EQ(joined["recordings"][i]["answers"], whole["recordings"][i]["answers"]);
    }
    EXPECT_TRUE(std::filesystem::exists(merged / "report.html"));
}

TEST_F(RegressCommandTest, AWrongPasswordFailsOnceAtTheSignInBeforeAnyReplayAndIsNeverShown) {
    auto loginsAtTheServer = [] {
        const json log = json::parse(shared->cloud->Requests());
        return std::count_if(log["requests"].begin(), log["requests"].end(),
                             [](const json& entry) { return entry.value("path", "") == "/user/login/mobile"; });
    };
    const auto before = loginsAtTheServer();
    const auto run =
        RunToolboxCommand(shared->Regress({shared->recordings.string(), "--jobs", "4"}), "not-the-password\n");
    EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("sign-in failed for user demo: wrong user name or password"), std::string::npos) << run.err;
    // One message, and no replay was started: no table, no gate, one sign-in at the server.
    EXPECT_EQ(run.err.find("sign-in failed"), run.err.rfind("sign-in failed")) << run.err;
    EXPECT_EQ(run.err.find("gate replay"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(loginsAtTheServer() - before, 1);
    EXPECT_EQ(run.err.find("not-the-password"), std::string::npos);
}

// The network settings given to the toolbox before the sub-command reach every replay (each a child
// process): their sign-ins arrive at the server those settings point to, one per replay after the
// run's own.
TEST_F(RegressCommandTest, TheToolboxsNetworkSettingsReachEveryReplay) {
    auto loginsAtTheServer = [] {
        const json log = json::parse(shared->cloud->Requests());
        return std::count_if(log["requests"].begin(), log["requests"].end(),
                             [](const json& entry) { return entry.value("path", "") == "/user/login/mobile"; });
    };
    const auto before = loginsAtTheServer();
    const auto run = RunToolboxCommand({"--network", shared->network.string(), "regress", "--user", "demo", "--app-id",
                                        Lobby, shared->recordings.string(), "--jobs", "4"},
                                       Password);
    std::size_t recordings = 0;
    for (const auto& entry : std::filesystem::directory_iterator(shared->recordings))
        recordings += entry.path().extension() == ".tfs" ? 1 : 0;
    ASSERT_GT(recordings, 0u);
    EXPECT_EQ(static_cast<std::size_t>(loginsAtTheServer() - before), recordings + 1) << run.out << run.err;
}

TEST_F(RegressCommandTest, UsageErrorsExitWithTwo) {
    const std::string set = shared->recordings.string();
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
    EXPECT_NE(drawn.out.find("<body data-charts=\"3\">"), std::string::npos) << drawn.out.substr(0, 2000);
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

}  // namespace
