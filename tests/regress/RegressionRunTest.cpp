// RunRegression's own work, with a stand-in for vela-toolbox: a script that answers like `localize`
// does, so that the worker threads, the order of the results, the progress, the password's way to the
// replay and the gates are checked without a service (and quickly enough for the thread sanitizer).
#include "regress/RegressionRunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace {

using namespace Tessel::Vela::Regress;

// Refuses a wrong password (read from standard input) and one that reached its arguments; fails for
// recordings named bad*; with a simulated client fault the block lands 4 m off.
constexpr const char* FakeToolbox = R"sh(#!/bin/sh
read password
case "$*" in *secret*) echo "the password is on the command line" >&2; exit 3;; esac
[ "$password" = "secret" ] || { echo "sign-in failed for user demo" >&2; exit 1; }
[ "$1" = "localize" ] || exit 2
case "$(basename "$2")" in bad*) echo "localize: starting" >&2; echo "boom" >&2; exit 1;; esac
case "$(basename "$2")" in paced*)
  echo '{"kind":"answer","index":0,"status":"QpsLimitExceeded","seconds":0,"frameTimestamp":100,"serverResponseDuration":0.01}'
  echo '{"kind":"answer","index":1,"status":"RequestIntervalTooLow","seconds":0.3,"frameTimestamp":100.3,"serverResponseDuration":0.01}'
  echo '{"kind":"summary","answers":2}'
  exit 0;;
esac
error=0.4
case "$*" in *"--simulate-client-fault image-turned"*) error=400;; esac
echo '{"kind":"answer","index":0,"status":"WakingUp","seconds":0,"frameTimestamp":100,"serverResponseDuration":0.01}'
echo '{"kind":"answer","index":1,"status":"Found","seconds":0.3,"frameTimestamp":100.3,"serverResponseDuration":0.03,"poseError":{"positionCm":'$error',"rotationDegrees":0.01}}'
echo '{"kind":"summary","answers":2,"poseError":{"answers":1,"positionCm":{"median":'$error',"p90":'$error',"max":'$error'},"rotationDegrees":{"median":0.01,"p90":0.01,"max":0.01}}}'
)sh";

// Each test gets a folder of its own, holding the script, seven recordings and one expectation
// file, plus settings that sign in correctly. A test changes the settings it cares about, calls
// RunRegression and compares the failed gates. The script judges a recording by its file name
// alone, so names decide the outcome.
class RegressionRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test processes that run at the same time out of each other's
        // folder, which TearDown deletes whole.
        folder =
            std::filesystem::temp_directory_path() / ("vela-regress-run-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        toolbox = folder / "vela-toolbox";
        // The unnamed stream closes at the end of this statement, so the script is complete on
        // disk before a replay starts it. A named stream still open for writing could make the
        // start fail with "text file busy".
        std::ofstream(toolbox) << FakeToolbox;
        ::chmod(toolbox.c_str(), 0755);
        // The tests use positions in this list: 0 is a.tfs, 1 is b.tfs, 2 is bad.tfs. A new name
        // belongs at the end, and the counts of 7 below change with it.
        for (const char* name : {"a.tfs", "b.tfs", "bad.tfs", "c.tfs", "d.tfs", "e.tfs", "f.tfs"}) {
            std::ofstream(folder / name) << "not read by the stand-in";
            recordings.push_back(folder / name);
        }
        // The script answers Found for f.tfs, so this expectation is bound to be broken and gives
        // the run its not-found failure.
        std::ofstream(folder / "f.tfs.expect.json") << R"({"outcome": "NotFound"})";
        settings.toolbox = toolbox;
        settings.user = "demo";
        settings.appId = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
        settings.password = "secret";
        // Fewer jobs than recordings, so that replays overlap and workers also have to come back
        // for more.
        settings.jobs = 3;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Joins recording and gate into one text, such as "bad.tfs replay". Being a set, the result
    // doesn't depend on the order in which failures are listed.
    static std::set<std::string> Failed(const Report& report) {
        std::set<std::string> failed;
        for (const GateFailure& failure : report.failures) failed.insert(failure.recording + " " + failure.gate);
        return failed;
    }

    std::filesystem::path folder;
    std::filesystem::path toolbox;
    std::vector<std::filesystem::path> recordings;
    RunSettings settings;
};

TEST_F(RegressionRunTest, ReplaysRunSideBySideAndComeBackInTheOrderOfTheSetWithTheirGates) {
    std::vector<std::size_t> done;
    std::set<std::string> reported;
    // The callback fills done and reported without a lock, so the runner has to make these calls
    // one at a time even with three workers.
    settings.progress = [&](std::size_t count, std::size_t total, const RecordingResult& last) {
        EXPECT_EQ(total, 7u);
        done.push_back(count);
        reported.insert(last.name);
    };
    const Report report = RunRegression(recordings, settings);
    ASSERT_EQ(report.recordings.size(), 7u);
    // Results stand at the position of their input, whichever replay finished first.
    for (std::size_t i = 0; i < recordings.size(); ++i) EXPECT_EQ(report.recordings[i].name, recordings[i].filename());
    // The count rises by one with each call, while the recording that comes with it may be any of
    // the seven.
    EXPECT_EQ(done, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(reported.size(), 7u);

    const RecordingResult& a = report.recordings[0];
    EXPECT_EQ(a.exitStatus, 0) << a.error;
    EXPECT_EQ(a.examined, 1u);  // not the wake-up
    // An exact comparison works because 0.4 is parsed from the script's text to the same double as
    // the literal here.
    EXPECT_EQ(a.positionCm.median, 0.4);
    // The script writes "localize: starting" before "boom"; the last line of standard error is the
    // one kept.
    EXPECT_EQ(report.recordings[2].error, "boom");
    EXPECT_FALSE(report.passed);
    EXPECT_EQ(Failed(report), (std::set<std::string>{"bad.tfs replay", "f.tfs not-found"}));
}

// Refusals for the client's pace are counted apart; a recording of which the service examined nothing
// for them fails as the client's, not with a gate of the map.
TEST_F(RegressionRunTest, AnswersRefusedForTheClientsPaceAreTheClientsNotTheMaps) {
    std::ofstream(folder / "paced.tfs") << "not read by the stand-in";
    std::ofstream(folder / "paced-none.tfs") << "not read by the stand-in";
    std::ofstream(folder / "paced-none.tfs.expect.json") << R"({"outcome": "NotFound"})";
    const Report report = RunRegression({recordings[0], folder / "paced.tfs", folder / "paced-none.tfs"}, settings);
    ASSERT_EQ(report.recordings.size(), 3u);
    EXPECT_EQ(report.recordings[0].refusedForPace, 0u);
    EXPECT_EQ(report.recordings[1].refusedForPace, 2u);
    EXPECT_EQ(report.recordings[1].examined, 0u);
    EXPECT_EQ(Failed(report), (std::set<std::string>{"paced.tfs client-pace", "paced-none.tfs client-pace"}));
}

TEST_F(RegressionRunTest, TheSimulatedClientFaultReachesEveryReplay) {
    settings.clientFault = "image-turned";
    const Report report = RunRegression({recordings[0], recordings[1]}, settings);
    EXPECT_EQ(report.clientFault, "image-turned");
    // With the fault the script reports 400 cm instead of 0.4. It prints that one number as median
    // and p90 alike, so both gates fail for each recording.
    EXPECT_EQ(Failed(report), (std::set<std::string>{"a.tfs median-position", "a.tfs p90-position",
                                                     "b.tfs median-position", "b.tfs p90-position"}));
}

TEST_F(RegressionRunTest, AWrongPasswordFailsEachReplayWithTheServicesMessage) {
    settings.password = "wrong";
    const Report report = RunRegression({recordings[0]}, settings);
    ASSERT_EQ(report.recordings.size(), 1u);
    EXPECT_EQ(report.recordings[0].error, "sign-in failed for user demo");
    // A replay that failed has no accuracy to judge, so the replay gate stands alone here.
    EXPECT_EQ(Failed(report), (std::set<std::string>{"a.tfs replay"}));
}

TEST_F(RegressionRunTest, ABaselineIsMatchedByRecordingName) {
    Report baseline;
    RecordingResult earlier;
    earlier.name = "a.tfs";
    earlier.foundRatio = 1.0;
    earlier.positionCm.median = 0.01;
    // Only a.tfs has an earlier result. b.tfs gets the same 400 cm from the script, but with
    // nothing to compare it to, it must not fail.
    baseline.recordings = {earlier};
    settings.baseline = baseline;
    settings.clientFault = "image-turned";
    // The fixed limits go above the simulated 400 cm, so that the comparison with the baseline's
    // 0.01 cm is the one gate left to fail.
    settings.gates.maxMedianPositionCm = 1000;
    settings.gates.maxP90PositionCm = 1000;
    const Report report = RunRegression({recordings[0], recordings[1]}, settings);
    EXPECT_EQ(Failed(report), (std::set<std::string>{"a.tfs baseline-median-position"}));
}

TEST_F(RegressionRunTest, AToolboxThatCannotStartFailsEveryReplay) {
    settings.toolbox = folder / "missing";
    const Report report = RunRegression({recordings[0], recordings[1]}, settings);
    EXPECT_EQ(Failed(report), (std::set<std::string>{"a.tfs replay", "b.tfs replay"}));
    // No child ever ran, so there is no real exit status; -1 marks that. The failure arrives as a
    // result for each recording, not as an exception out of RunRegression.
    EXPECT_EQ(report.recordings[0].exitStatus, -1);
}

}  // namespace
