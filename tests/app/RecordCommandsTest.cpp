// The record commands of vela-toolbox end to end: JSON on standard output, reasons on standard error,
// exit status 1 for files that cannot be read or decoded.
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "localize/json/RecordJsonWriter.h"
#include "support/CommandRun.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Tessel::Vela::Validation::Data {
namespace {

using Testing::RunToolboxCommand;

class RecordCommandsTest : public ::testing::Test {
protected:
    Testing::TemporaryFolder folder;
    Testing::PosedPhone phone{folder.path()};
};

TEST_F(RecordCommandsTest, FormatRewritesEachKindInTheRecordForm) {
    // One known key and one unknown key: the unknown one is dropped, and the settings missing from
    // the input come out with their defaults.
    Testing::WriteWholeFile(folder / "toolbox", R"({ "autoFocus" : false, "unknown": [1, 2] })");
    auto outcome = RunToolboxCommand({"record", "format", "--kind", "settings", (folder / "toolbox").string()});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    // The whole line is compared, so key order counts too. 0.850000024 is the float nearest to
    // 0.85 written with nine significant digits.
    EXPECT_EQ(outcome.out,
              R"({"tfsPath":"","tvmAlpha":0.850000024,"eToggle":false,"eIdentifier":"","firstUse":true,"ocKey":"",)"
              R"("occlusion":false,"occlusionRadius":0,"arengine":0,"arkitarcore":0,"androidar":0,"autoFocus":false})"
              "\n");

    // Absent top-level members are written as null, while an entry of deviceInput keeps just the
    // fields it had, without the unknown extra.
    Testing::WriteWholeFile(folder / "walk.tfs.json", R"({"deviceInput":[{"frameTimestamp":0.5,"extra":1}]})");
    outcome = RunToolboxCommand({"record", "format", "--kind", "sidecar", (folder / "walk.tfs.json").string()});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "{\"application\":null,\"device\":null,\"deviceInput\":[{\"frameTimestamp\":0.5}]}\n");

    ResolveData record(Testing::TypicalResponseFacts());
    const auto saved = record.Save(folder.path());
    outcome = RunToolboxCommand({"record", "format", "--kind", "resolve", saved.string()});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    // The file is read and written again by the command, so equality with the in-memory record's
    // JSON shows that the round trip loses nothing of it.
    EXPECT_EQ(outcome.out, ToRecordJson(record) + "\n");
}

TEST_F(RecordCommandsTest, TextPrintsTheTextFormOfASavedRecord) {
    ResolveData record(Testing::TypicalResponseFacts());
    const auto saved = record.Save(folder.path());
    const auto outcome = RunToolboxCommand({"record", "text", saved.string()});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    // The expected text is built from a record that went through JSON, because the command sees
    // only what the file holds. Unlike format, no newline is added at the end.
    EXPECT_EQ(outcome.out, FromRecordJson<ResolveData>(ToRecordJson(record)).ToString(VELA_LOCALIZATION_DOMAIN));
    // The line above computes its expectation with the project's own ToString; this literal start
    // would still catch a change in that form.
    EXPECT_TRUE(outcome.out.starts_with("00:00:00.000\nFrameInput: \n\tVIO Status: Tracking\n"));
}

TEST_F(RecordCommandsTest, BadFilesFailWithTheReason) {
    // Valid JSON with the wrong root type, so the failure comes from the record reader's type
    // check and not from a syntax error.
    Testing::WriteWholeFile(folder / "array.json", "[1]");
    auto outcome = RunToolboxCommand({"record", "format", "--kind", "resolve", (folder / "array.json").string()});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_TRUE(outcome.out.empty());
    EXPECT_NE(outcome.err.find("expected an object, found an array"), std::string::npos) << outcome.err;

    outcome = RunToolboxCommand({"record", "text", (folder / "absent.json").string()});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.err.find("absent.json"), std::string::npos) << outcome.err;

    outcome = RunToolboxCommand({"results", "summary", (folder / "absent").string()});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.err.find("cannot list the folder"), std::string::npos) << outcome.err;

    // A kind the command does not accept gives status 2, apart from the 1 for unreadable input,
    // even though this file would fail as well.
    outcome = RunToolboxCommand({"record", "format", "--kind", "tva", (folder / "array.json").string()});
    EXPECT_EQ(outcome.exitStatus, 2);
}

TEST_F(RecordCommandsTest, SummaryOfAFolder) {
    const auto record = ResolveData(Testing::TypicalResponseFacts()).Save(folder.path());
    std::ofstream(std::filesystem::path(record).replace_extension()) << "png";
    const auto outcome = RunToolboxCommand({"results", "summary", folder.path().string()});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(
        outcome.out,
        "{\"folder\":\"" + folder.path().string() +
            R"(","records":1,"statuses":{"Found":1},)"
            R"("serverResponseDuration":{"count":1,"minimum":0.5,"median":0.5,"percentile90":0.5,"maximum":0.5},)"
            R"("serverCalculationDuration":{"count":1,"minimum":0.125,"median":0.125,"percentile90":0.125,"maximum":0.125},)"
            R"("blocks":[{"blockId":"b-001","name":"Hall","count":1}],"unreadable":[],"withoutPicture":[]})"
            "\n");
}

TEST_F(RecordCommandsTest, ASummaryNoticesARecordWithoutItsPictureAndExitsOne) {
    const auto record = ResolveData(Testing::TypicalResponseFacts()).Save(folder.path());
    const auto outcome = RunToolboxCommand({"results", "summary", folder.path().string()});
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    const std::string name = record.filename().string();
    EXPECT_NE(outcome.out.find(R"("withoutPicture":[")" + name + "\"]"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("1 of 1 records in " + folder.path().string() + " have no picture"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("  " + name), std::string::npos) << outcome.err;
}

TEST_F(RecordCommandsTest, ASummaryWithRecordsItCannotReadStillPrintsAndExitsOneCountingThem) {
    ResolveData(Testing::TypicalResponseFacts()).Save(folder.path());
    // Two ways to be unreadable: an array where an object is expected, and below it a file of zero
    // bytes. With the saved record that makes 3 records, 1 read and 2 not.
    std::ofstream(folder.path() / "broken.png.json") << "[1, 2]";
    std::ofstream(folder.path() / "empty.png.json");
    const auto outcome = RunToolboxCommand({"results", "summary", folder.path().string()});
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    EXPECT_NE(outcome.out.find(R"("records":1,)"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find(R"("file":"broken.png.json")"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("2 of 3 records in " + folder.path().string() + " could not be read"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("  empty.png.json: "), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace Tessel::Vela::Validation::Data
