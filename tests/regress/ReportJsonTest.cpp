// report.json is read back as a baseline and by `regress merge`: it must come back as it was written,
// refuse what is not a report, and shards must join into the report of the whole set.
#include "regress/HtmlReport.h"
#include "regress/RegressionGates.h"
#include "regress/ReportJson.h"
#include "regress/ResultTable.h"

#include "base/AtomicFile.h"
#include "support/CommandRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <random>

namespace {

using namespace Tessel::Vela::Regress;

// Builds a complete result in which median steers the position errors: 0.3 gives a p90 of 0.45 and
// a maximum of 0.6. The remaining numbers are fixed, so two recordings differ only in name, path
// and position accuracy.
RecordingResult Recording(const std::string& name, double median) {
    RecordingResult r;
    r.name = name;
    r.path = "/set/" + name;
    r.examined = 10;
    r.found = 9;
    r.foundRatio = 0.9;
    r.groundTruth = true;
    r.positionCm = {median, median * 1.5, median * 2};
    // The absent p90 is deliberate: it has to be written as null and read back as absent.
    r.rotationDegrees = {0.02, std::nullopt, 0.05};
    r.medianLatencySeconds = 0.04;
    // The first answer has both pose errors, the second has neither, so both forms go through the
    // report.
    r.answers = {{0, "Found", 0.25, 100.25, 0.04, median, 0.02},
                 {1, "NotFound", 0.5, 100.5, 0.03, std::nullopt, std::nullopt}};
    r.thumbnails = {{0, "/9j/4AAQ", "position error 0.30 cm"}};
    // Comes last because the gates judge the fields filled in above. These are the default limits,
    // not the ones Sample puts into its report.
    r.failures = EvaluateGates(r, Gates{});
    return r;
}

Report Sample() {
    Report report;
    report.created = "2026-12-25T12:00:00Z";
    report.appId = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
    report.shard = "1/2";
    report.baseline = "earlier/report.json";
    report.gates.maxMedianPositionCm = 1.25;
    report.recordings = {Recording("well-lit.tfs", 0.3), Recording("dim.tfs", 1.8)};
    report.recordings[1].expectation.found = true;
    // A walk coloured by thresholds of its own: the colours must come back as written.
    Tessel::Vela::Validation::GroundTruthTrack truth;
    truth.Add(100.25, {{0.5f, 1.5f, -0.25f}, {}}, {});
    truth.Add(100.5, {{1.0f, 1.5f, 0.75f}, {}}, {});
    using Status = Tessel::AR::VelaTrackerLocalizationStatus;
    report.recordings[0].walk = Tessel::Vela::Validation::WalkPicture::Of(
        truth, {{0, 100.25, Status::Found, 0.3}, {1, 100.5, Status::NotFound, std::nullopt}},
        Tessel::AR::Synth::LayTagsOnWalls({.count = 4, .firstId = 9}, 2, 2), {.goodCm = 0.1, .fairCm = 0.2});
    report.recordings[1].refusedForPace = 3;
    Conclude(report);
    return report;
}

class ReportFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("vela-report-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Returns the path so that a test can pass it straight to ReadReport. Each text in a test
    // needs its own name, or it replaces the one before.
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        Tessel::Engine::WriteFileAtomically(folder / name, text);
        return folder / name;
    }
    std::filesystem::path folder;
};

TEST_F(ReportFileTest, AReportReadsBackAsItWasWritten) {
    const Report report = Sample();
    ASSERT_FALSE(report.passed);  // dim's median is over the gate
    const std::string text = ReportToJson(report);
    const Report read = ReadReport(Write("report.json", text));
    EXPECT_EQ(ReportToJson(read), text);
    EXPECT_FALSE(read.passed);
    ASSERT_EQ(read.failures.size(), 1u);
    EXPECT_EQ(read.failures[0].gate, "median-position");
    EXPECT_EQ(read.gates.maxMedianPositionCm, 1.25);
    EXPECT_FALSE(read.recordings[0].rotationDegrees.p90);
    EXPECT_EQ(read.recordings[1].answers[1].status, "NotFound");
    EXPECT_EQ(read.recordings[1].refusedForPace, 3u);

    ASSERT_TRUE(read.recordings[0].walk.has_value());
    EXPECT_FALSE(read.recordings[1].walk.has_value());
    EXPECT_EQ(read.recordings[0].walk->tags.size(), 4u);
    EXPECT_EQ(read.recordings[0].walk->answers[1].at.z, 0.75f);

    const nlohmann::json json = nlohmann::json::parse(text);
    EXPECT_EQ(json["recordings"][0]["walk"]["answers"][0]["colour"],
              Tessel::Vela::Validation::WalkPicture::Hex(Tessel::Vela::Validation::WalkPicture::ColourOf(
                  Tessel::AR::VelaTrackerLocalizationStatus::Found, 5.0)));  // red, by the walk's own thresholds
    EXPECT_EQ(json["version"], 1);
    EXPECT_EQ(json["recordings"][0]["points"][0]["positionCm"], 0.3);
    EXPECT_TRUE(json["recordings"][0]["rotationDegrees"]["p90"].is_null());
}

TEST_F(ReportFileTest, WhatIsNotAReportOfThisVersionIsRefusedNamingTheFile) {
    // Each variant starts from this valid report and breaks one thing, so a refusal has one
    // possible cause.
    nlohmann::json json = nlohmann::json::parse(ReportToJson(Sample()));
    nlohmann::json future = json;
    future["version"] = 2;
    nlohmann::json cut = json;
    cut["recordings"][0].erase("points");
    nlohmann::json noBaseline = json;
    // The key itself is required; leaving it out is refused too.
    noBaseline.erase("baseline");
    nlohmann::json mistyped = json;
    mistyped["recordings"][0]["foundRatio"] = "most";
    for (const auto& [name, text] :
         std::vector<std::pair<std::string, std::string>>{{"future.json", future.dump()},
                                                          {"cut.json", cut.dump()},
                                                          {"mistyped.json", mistyped.dump()},
                                                          {"no-baseline.json", noBaseline.dump()},
                                                          {"text.json", "not json"},
                                                          {"array.json", "[]"}}) {
        // The message has to be inspected, so EXPECT_THROW isn't enough. ADD_FAILURE is reached
        // only when nothing was thrown, and the loop then goes on with the next file.
        try {
            ReadReport(Write(name, text));
            ADD_FAILURE() << name << " was read";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(ReadReport(folder / "missing.json"), std::runtime_error);
}

TEST(ReportMergeTest, ShardsJoinIntoTheWholeSetInNameOrderWithTheVerdictRecomputed) {
    Report first = Sample();  // well-lit (pass), dim (fails)
    Report second = Sample();
    second.shard = "2/2";
    // The repeat's 9 cm is far above the limit of 1.25, so taking it instead of the first result
    // would show in the checks below.
    second.recordings = {Recording("fast-turn.tfs", 0.5), Recording("well-lit.tfs", 9.0)};  // a repeat: ignored
    Conclude(second);
    const Report merged = MergeReports({first, second});
    ASSERT_EQ(merged.recordings.size(), 3u);
    // The input order was well-lit, dim, fast-turn; the merged order is by name, whichever shard a
    // recording came from.
    EXPECT_EQ(merged.recordings[0].name, "dim.tfs");
    EXPECT_EQ(merged.recordings[1].name, "fast-turn.tfs");
    EXPECT_EQ(merged.recordings[2].name, "well-lit.tfs");
    EXPECT_EQ(merged.recordings[2].positionCm.median, 0.3);  // the first shard's result
    EXPECT_EQ(merged.shard, "");
    EXPECT_FALSE(merged.passed);
    // Only dim.tfs is left: the repeat that was dropped must not leave its failure behind.
    ASSERT_EQ(merged.failures.size(), 1u);
    EXPECT_EQ(merged.failures[0].recording, "dim.tfs");

    // Removes dim.tfs, the one failing recording. The merged report then passes although the
    // second shard still holds the 9 cm repeat, so the verdict comes from the recordings kept, not
    // from the shards' own verdicts.
    first.recordings.pop_back();
    Conclude(first);
    EXPECT_TRUE(MergeReports({first, second}).passed);

    Report other = second;
    // Results for different apps can't form one set; nor, below, can a run with a simulated fault
    // be joined to one without.
    other.appId = "8a2d5e71-4c3b-4f09-b6e1-2f7a9d0c3e52";
    EXPECT_THROW(MergeReports({first, other}), std::runtime_error);
    Report faulty = second;
    faulty.clientFault = "image-turned";
    EXPECT_THROW(MergeReports({first, faulty}), std::runtime_error);
}

TEST(HtmlReportTest, ThePageCarriesTheChartLibraryAndTheDataAndNoNameEndsItsScripts) {
    Report report = Sample();
    report.recordings[0].name = "</script><img src=x onerror=alert(1)>.tfs";
    Conclude(report);
    const std::string page = ReportToHtml(report);
    EXPECT_NE(page.find("Chart.js v4.5.1"), std::string::npos);
    EXPECT_GT(page.size(), ChartJsSource().size());
    EXPECT_NE(page.find("id=\"report-data\""), std::string::npos);
    EXPECT_NE(page.find("\\u003c/script\\u003e\\u003cimg"), std::string::npos);
    EXPECT_EQ(page.find("</script><img"), std::string::npos);
    // Seven scripts: the data, the latency bins, the found-ratio colours, the walk legend, the library, the
    // page's own and the walks'.
    std::size_t ends = 0;
    for (std::size_t at = page.find("</script>"); at != std::string::npos; at = page.find("</script>", at + 1)) ++ends;
    EXPECT_EQ(ends, 7u);
    EXPECT_NE(page.find("id=\"latency-bins\""), std::string::npos);
    EXPECT_EQ(page.find("src=\"http"), std::string::npos);  // nothing fetched: it opens offline
}

// A recording's found-ratio bar is red only for a failed gate on its found ratio: one that failed on
// latency alone keeps a green bar; one whose replay gave no ratio is grey.
TEST(HtmlReportTest, AFoundRatioBarIsRedOnlyForAFailedFoundRatioGate) {
    const struct {
        std::vector<std::string> gates;
        const char* colour;
    } cases[] = {
        {{}, "#2ca02c"},
        {{"median-latency"}, "#2ca02c"},
        {{"median-position", "p90-position"}, "#2ca02c"},
        {{"found-ratio"}, "#d62728"},
        {{"median-latency", "baseline-found-ratio"}, "#d62728"},
        {{"not-found"}, "#d62728"},
        {{"replay"}, "#9e9e9e"},
        {{"client-pace"}, "#9e9e9e"},
    };
    for (const auto& c : cases) {
        RecordingResult r = Recording("walk.tfs", 0.3);
        r.failures.clear();
        for (const std::string& gate : c.gates) r.failures.push_back({r.name, gate, "failed"});
        EXPECT_EQ(FoundRatioBarColour(r), c.colour) << (c.gates.empty() ? "none" : c.gates.front());
    }
    Report report = Sample();
    report.recordings[0].failures = {{"well-lit.tfs", "median-latency", "slow"}};
    report.recordings[1].failures = {{"dim.tfs", "found-ratio", "low"}};
    const std::string page = ReportToHtml(report);
    EXPECT_NE(page.find("id=\"found-colours\">[\"#2ca02c\",\"#d62728\"]</script>"), std::string::npos);
}

// No name can break the page: a browser draws every chart and shows every name as it is.
TEST(HtmlReportTest, NamesThatLookLikeMarkupDoNotBreakThePageInABrowser) {
    if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "no chromium";
    const std::vector<std::string> names = {"<!--<script>a.tfs", "</script><b>bold</b>.tfs", "a&amp;<!-- b.tfs"};
    Report report = Sample();
    report.recordings = {};
    for (const std::string& name : names) report.recordings.push_back(Recording(name, 0.3));
    report.recordings[1].refusedForPace = 7;  // shown in its row and summed under the table
    report.recordings[2].refusedForPace = 5;
    Conclude(report);
    std::random_device random;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vela-html-names-" + std::to_string(random()));
    Tessel::Engine::WriteFileAtomically(folder / "report.html", ReportToHtml(report));
    const auto drawn = Tessel::Testing::RunCommand(
        "/usr/bin/chromium", {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                              "--user-data-dir=" + (folder / "profile").string(), "--virtual-time-budget=5000",
                              "--dump-dom", "file://" + (folder / "report.html").string()});
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    ASSERT_EQ(drawn.exitStatus, 0) << drawn.err;
    EXPECT_NE(drawn.out.find("data-charts=\"3\""), std::string::npos) << drawn.out.substr(0, 3000);
    // Each name is shown as text (the DOM serialises its '<' and '&' as entities), none as markup.
    EXPECT_NE(drawn.out.find("&lt;!--&lt;script&gt;a.tfs"), std::string::npos) << drawn.out.substr(0, 3000);
    EXPECT_NE(drawn.out.find("&lt;/script&gt;&lt;b&gt;bold&lt;/b&gt;.tfs"), std::string::npos);
    EXPECT_NE(drawn.out.find("a&amp;amp;&lt;!-- b.tfs"), std::string::npos);
    EXPECT_EQ(drawn.out.find("<b>bold</b>"), std::string::npos);
    EXPECT_NE(drawn.out.find("<td class=\"pace\">0</td>"), std::string::npos);
    EXPECT_NE(drawn.out.find("<td class=\"pace\">7</td>"), std::string::npos);
    EXPECT_NE(drawn.out.find("12 answers refused for the client's pace"), std::string::npos);
}

TEST(ResultTableTest, TheTableNamesEachRecordingsVerdictAndTheFailedGates) {
    const std::string table = FormatTable(Sample());
    EXPECT_NE(table.find("well-lit.tfs"), std::string::npos);
    EXPECT_NE(table.find("FAIL median-position"), std::string::npos);
    EXPECT_NE(table.find("gate median-position failed for dim.tfs"), std::string::npos);
    EXPECT_NE(table.find("failed: 1 gate(s) do not hold"), std::string::npos);
    EXPECT_NE(table.find("3 answers refused for the client's pace"), std::string::npos);
    RecordingResult last = Recording("a.tfs", 0.1);
    EXPECT_EQ(ProgressBar(1, 4, last, 8), "[##------]   1/4  a.tfs pass");
    EXPECT_EQ(ProgressBar(4, 4, last, 8), "[########]   4/4  a.tfs pass");
}

}  // namespace
