// The gates of a regression run: which gate a recording's result fails, and what its expectation file
// and a baseline change about it.
#include "regress/RegressionGates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace Tessel::Vela::Regress;

// A result that passes all the default gates, from which each case changes as little as it needs.
// The ratio is stored beside the counts, 9 of 10 being 0.9, and is not recalculated, so a case
// that changes the counts must set the ratio too.
RecordingResult Healthy() {
    RecordingResult result;
    result.name = "walk.tfs";
    result.examined = 10;
    result.found = 9;
    result.foundRatio = 0.9;
    result.groundTruth = true;
    result.positionCm = {0.3, 0.6, 0.9};
    result.rotationDegrees = {0.02, 0.04, 0.05};
    result.medianLatencySeconds = 0.05;
    return result;
}

// Keeps the order of the failures, so comparing with an expected list checks their order and
// number as well as their names.
std::vector<std::string> GateNames(const std::vector<GateFailure>& failures) {
    std::vector<std::string> names;
    for (const GateFailure& failure : failures) names.push_back(failure.gate);
    return names;
}

// The change is a plain function pointer, so a case can only use a lambda without captures and
// must write its values out.
struct GateCase {
    const char* what;
    void (*change)(RecordingResult&);
    std::vector<std::string> gates;
};

TEST(RegressionGatesTest, EachThresholdFailsItsOwnGate) {
    const std::vector<GateCase> cases = {
        {"healthy", [](RecordingResult&) {}, {}},
        {"found ratio",
         [](RecordingResult& r) {
             r.found = 5;
             r.foundRatio = 0.5;
         },
         {"found-ratio"}},
        {"nothing examined",
         [](RecordingResult& r) {
             // A recording in which nothing was examined must not pass as having no misses; its
             // ratio of 0 fails the found gate.
             r.found = 0;
             r.examined = 0;
             r.foundRatio = 0;
         },
         {"found-ratio"}},
        {"median position", [](RecordingResult& r) { r.positionCm.median = 1.5; }, {"median-position"}},
        {"p90 position", [](RecordingResult& r) { r.positionCm.p90 = 4.0; }, {"p90-position"}},
        {"median rotation", [](RecordingResult& r) { r.rotationDegrees.median = 0.5; }, {"median-rotation"}},
        {"median latency", [](RecordingResult& r) { r.medianLatencySeconds = 2.0; }, {"median-latency"}},
        {"no ground truth: no error gates",
         [](RecordingResult& r) {
             // A median of 50 would be far beyond the limit, but without ground truth the error
             // figures mean nothing and must be ignored.
             r.groundTruth = false;
             r.positionCm.median = 50;
         },
         {}},
        {"failed replay: only that",
         [](RecordingResult& r) {
             // The ratio of 0 would fail a gate of its own. Only the replay is reported, because
             // the figures of a failed run say nothing further.
             r.exitStatus = 1;
             r.foundRatio = 0;
         },
         {"replay"}},
        {"own expectation loosens",
         [](RecordingResult& r) {
             // The same median of 1.5 fails under the run's limit in an earlier case; the
             // recording's own limit of 2.0 replaces it and lets it pass.
             r.positionCm.median = 1.5;
             r.expectation.maxMedianPositionCm = 2.0;
         },
         {}},
        {"own expectation tightens", [](RecordingResult& r) { r.expectation.minFoundRatio = 0.95; }, {"found-ratio"}},
        {"NotFound expected, none found",
         [](RecordingResult& r) {
             // With NotFound expected, a found ratio of 0 is the wanted outcome, so the usual
             // found gate must not apply.
             r.expectation.found = false;
             r.found = 0;
             r.foundRatio = 0;
             r.positionCm = {};
         },
         {}},
        {"NotFound expected, one found",
         [](RecordingResult& r) {
             r.expectation.found = false;
             r.found = 1;
         },
         {"not-found"}},
        {"NotFound expected, nothing examined",
         [](RecordingResult& r) {
             // Finding nothing only counts when something was examined; with 0 examined the
             // expectation is unproven and the gate fails.
             r.expectation.found = false;
             r.found = 0;
             r.examined = 0;
         },
         {"not-found"}},
    };
    for (const GateCase& c : cases) {
        RecordingResult result = Healthy();
        c.change(result);
        // Every case starts from a fresh healthy result and default gates, so the cases do not
        // affect each other and can stand in any order.
        const std::vector<GateFailure> failures = EvaluateGates(result, Gates{});
        EXPECT_EQ(GateNames(failures), c.gates) << c.what;
        for (const GateFailure& failure : failures) {
            EXPECT_EQ(failure.recording, "walk.tfs");
            EXPECT_FALSE(failure.message.empty());
        }
    }
}

// Response times are milliseconds to a reader: the gate names them so, to a tenth.
TEST(RegressionGatesTest, TheLatencyGateSpeaksInMilliseconds) {
    RecordingResult result = Healthy();
    result.medianLatencySeconds = 0.1544;
    Gates gates;
    gates.maxMedianLatencySeconds = 0.15;
    const std::vector<GateFailure> failures = EvaluateGates(result, gates);
    ASSERT_EQ(GateNames(failures), std::vector<std::string>{"median-latency"});
    EXPECT_EQ(failures[0].message, "median response time 154.4 ms above 150.0 ms");
    gates.maxMedianLatencySeconds = 0.1545;
    EXPECT_TRUE(EvaluateGates(result, gates).empty());
}

TEST(RegressionGatesTest, ABaselineFailsARecordingThatGotWorseBeyondTheTolerance) {
    const RecordingResult baseline = Healthy();  // 0.9 found, 0.3 cm median
    const std::vector<GateCase> cases = {
        {"as good", [](RecordingResult&) {}, {}},
        {"found ratio within the drop", [](RecordingResult& r) { r.foundRatio = 0.82; }, {}},
        {"found ratio dropped",
         [](RecordingResult& r) {
             // The ratio falls from 0.9 to 0.7, more than the tolerated drop; 0.82 in the case
             // before is still within it. The recording's own minimum is lowered to 0.5 so that
             // the plain found gate stays silent and the baseline gate is seen alone.
             r.foundRatio = 0.7;
             r.expectation.minFoundRatio = 0.5;
         },
         {"baseline-found-ratio"}},
        {"median within 0.5 cm more", [](RecordingResult& r) { r.positionCm.median = 0.75; }, {}},
        {"median grew", [](RecordingResult& r) { r.positionCm.median = 0.9; }, {"baseline-median-position"}},
    };
    for (const GateCase& c : cases) {
        RecordingResult result = Healthy();
        c.change(result);
        // The baseline's median is 0.3 cm, so 0.75 is 0.45 more and passes, while 0.9 is 0.6 more
        // and fails. Both stay under the absolute limit, which is why no median-position failure
        // joins the list.
        EXPECT_EQ(GateNames(EvaluateGates(result, Gates{}, &baseline)), c.gates) << c.what;
    }
    // The same median of 0.9 failed against the healthy baseline above, so the empty list here is
    // due to the baseline's exit status alone.
    RecordingResult failedBaseline = Healthy();
    failedBaseline.exitStatus = 1;
    RecordingResult worse = Healthy();
    worse.positionCm.median = 0.9;
    EXPECT_TRUE(EvaluateGates(worse, Gates{}, &failedBaseline).empty())
        << "a baseline whose replay failed says nothing";
}

class ExpectationFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test processes that run at the same time from sharing a folder
        // and deleting each other's files.
        folder = std::filesystem::temp_directory_path() / ("vela-expect-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        recording = folder / "walk.tfs";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The suffix is added to the full file name, giving walk.tfs.expect.json, rather than
    // replacing the extension. The temporary stream closes at the end of the statement, and each
    // call overwrites the earlier text.
    void Write(const std::string& text) { std::ofstream(recording.string() + ".expect.json") << text; }
    std::filesystem::path folder;
    std::filesystem::path recording;
};

// Neither the recording nor its expectation file exists here, so a missing file is not an error.
// The limits stay unset instead of zero, which leaves the run's own gates in force.
TEST_F(ExpectationFileTest, ARecordingWithoutOneIsExpectedFoundWithTheRunsGates) {
    const Expectation expectation = ReadExpectation(recording);
    EXPECT_TRUE(expectation.found);
    EXPECT_FALSE(expectation.minFoundRatio);
    EXPECT_FALSE(expectation.maxMedianPositionCm);
}

TEST_F(ExpectationFileTest, ReadsTheOutcomeAndTheGatesItOverrides) {
    Write(R"({"outcome": "NotFound", "minFoundRatio": 0.3, "maxMedianPositionCm": 2.5, "maxP90PositionCm": 6,
              "maxMedianRotationDegrees": 0.4})");
    const Expectation expectation = ReadExpectation(recording);
    EXPECT_FALSE(expectation.found);
    EXPECT_EQ(expectation.minFoundRatio, 0.3);
    EXPECT_EQ(expectation.maxMedianPositionCm, 2.5);
    EXPECT_EQ(expectation.maxP90PositionCm, 6.0);
    EXPECT_EQ(expectation.maxMedianRotationDegrees, 0.4);
}

TEST_F(ExpectationFileTest, AFileThatDoesNotReadIsRefusedNamingIt) {
    // The cases cover an unknown outcome, an outcome of the wrong type, a root that is no object,
    // text that is not JSON, a number given as a string and a negative limit.
    for (const char* text : {R"({"outcome": "Lost"})", R"({"outcome": 3})", "[1, 2]", "not json",
                             R"({"maxMedianPositionCm": "2"})", R"({"minFoundRatio": -1})"}) {
        Write(text);
        try {
            ReadExpectation(recording);
            // Reached only if reading did not throw. It records the failure and lets the loop go
            // on to the remaining texts.
            ADD_FAILURE() << text << " was accepted";
        } catch (const std::runtime_error& error) {
            // The message must name the file, so that someone running many recordings can tell
            // which expectation to correct.
            EXPECT_NE(std::string(error.what()).find("walk.tfs.expect.json"), std::string::npos) << error.what();
        }
    }
}

TEST(RegressionGatesTest, TheReportFailsWhenOneRecordingDoes) {
    Report report;
    report.recordings = {Healthy(), Healthy()};
    report.recordings[1].name = "dim.tfs";
    report.recordings[1].failures = {{"dim.tfs", "median-position", "too far"}};
    Conclude(report);
    EXPECT_FALSE(report.passed);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].recording, "dim.tfs");
    // Concludes the same report twice: the second call must rebuild the verdict and the collected
    // list from the recordings, so the failure gathered by the first call may not linger.
    report.recordings[1].failures.clear();
    Conclude(report);
    EXPECT_TRUE(report.passed);
    EXPECT_TRUE(report.failures.empty());
}

}  // namespace
