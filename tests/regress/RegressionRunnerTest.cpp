// The pieces of a regression run that need no service: which recordings a run and a shard take,
// what a replay's output says, and the child processes the replays run in.
#include "regress/RegressionRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace {

using namespace Tessel::Vela::Regress;

TEST(ShardTest, ParsesIOfNAndRefusesEverythingElse) {
    const auto one = Shard::Parse("2/3");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->index, 2);
    EXPECT_EQ(one->count, 3);
    EXPECT_EQ(one->Text(), "2/3");
    EXPECT_TRUE(Shard::Parse("1/1"));
    // In turn: an index below 1 or above the count, a count of zero, text, a missing half, a third
    // part, no slash, nothing at all, a sign, a space, and a count that is too large although its
    // index is in range.
    for (const char* bad : {"0/2", "3/2", "1/0", "a/b", "1/", "/2", "1/2/3", "12", "", "-1/2", "1 /2", "1/9999999"}) {
        EXPECT_FALSE(Shard::Parse(bad)) << bad;
    }
}

TEST(ShardTest, TheShardsOfASetTakeEachRecordingExactlyOnce) {
    std::vector<std::filesystem::path> set;
    // One-digit names sort as text in the same order as by number, which the comparison with the
    // sorted multiset below relies on.
    for (int i = 0; i < 7; ++i) set.push_back("r" + std::to_string(i) + ".tfs");
    // Nine shards for seven recordings means some shards come out empty, which must be no error.
    for (int count : {1, 2, 3, 7, 9}) {
        // A multiset keeps duplicates. A plain set would hide a recording that two shards both
        // took.
        std::multiset<std::filesystem::path> taken;
        for (int index = 1; index <= count; ++index) {
            const auto mine = SelectShard(set, {index, count});
            // The limit is the set's size divided by the count, rounded up: 7 recordings in 3
            // shards give (7 + 2) / 3 = 3, and in 9 shards (7 + 8) / 9 = 1. So no shard may carry
            // more than an even split needs.
            EXPECT_LE(mine.size(),
                      (set.size() + static_cast<std::size_t>(count) - 1) / static_cast<std::size_t>(count));
            taken.insert(mine.begin(), mine.end());
        }
        EXPECT_EQ(std::vector<std::filesystem::path>(taken.begin(), taken.end()), set) << count << " shards";
    }
}

// A folder that mixes recordings with files that only look related: sidecars whose names contain
// .tfs but end in .json, and a text file. The names are created out of order, so sorted output
// can't come from creation order.
class RecordingFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            std::filesystem::temp_directory_path() / ("vela-regress-set-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder / "more");
        for (const char* name : {"b.tfs", "a.tfs", "a.tfs.json", "a.tfs.expect.json", "notes.txt", "more/c.tfs"}) {
            std::ofstream(folder / name) << "x";
        }
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(RecordingFolderTest, FoldersGiveTheirRecordingsSortedAndEachOnce) {
    // a.tfs arrives twice, through its folder and by its own path, and must be listed once. c.tfs
    // is named explicitly, so the expected list holds whether or not a folder's subfolders are
    // searched.
    const auto set =
        ExpandRecordings({folder.string(), (folder / "more" / "c.tfs").string(), (folder / "a.tfs").string()});
    const std::vector<std::filesystem::path> expected{folder / "a.tfs", folder / "b.tfs", folder / "more" / "c.tfs"};
    EXPECT_EQ(set, expected);
    // A path that doesn't exist stops the expansion; skipping it would let a run pass with fewer
    // recordings than asked for.
    EXPECT_THROW(ExpandRecordings({(folder / "missing.tfs").string()}), std::runtime_error);
}

// One JSON object per line, as a replay prints them, with the summary last. Of the five answers,
// two are Found, one is NotFound, and two carry statuses that must not count as examined.
constexpr const char* ReplayOutput =
    R"({"kind":"answer","index":0,"status":"WakingUp","frameTimestamp":100.0,"seconds":0.0,"serverResponseDuration":0.01})"
    "\n"
    R"({"kind":"answer","index":1,"status":"Found","frameTimestamp":100.3,"seconds":0.3,"serverResponseDuration":0.04,"poseError":{"positionCm":0.5,"rotationDegrees":0.02}})"
    "\n"
    R"({"kind":"answer","index":2,"status":"RequestIntervalTooLow","frameTimestamp":100.4,"seconds":0.4,"serverResponseDuration":0.001})"
    "\n"
    R"({"kind":"answer","index":3,"status":"NotFound","frameTimestamp":100.6,"seconds":0.6,"serverResponseDuration":0.02})"
    "\n"
    R"({"kind":"answer","index":4,"status":"Found","frameTimestamp":100.9,"seconds":0.9,"serverResponseDuration":0.06,"poseError":{"positionCm":0.7,"rotationDegrees":0.03}})"
    "\n"
    R"({"kind":"summary","answers":5,"poseError":{"answers":2,"positionCm":{"median":0.6,"p90":0.7,"max":0.7},"rotationDegrees":{"median":0.025,"p90":0.03,"max":0.03}}})"
    "\n";

TEST(ReplayOutputTest, CountsOnlyTheAnswersTheServiceExamined) {
    const RecordingResult result = ReadReplay("/set/walk.tfs", {0, ReplayOutput, ""});
    EXPECT_EQ(result.name, "walk.tfs");
    EXPECT_EQ(result.exitStatus, 0);
    ASSERT_EQ(result.answers.size(), 5u);
    EXPECT_EQ(result.examined, 3u);  // not the wake-up, not the paced one
    EXPECT_EQ(result.found, 2u);
    // The ratio is taken over the examined answers: 2 of 3, not 2 of 5.
    EXPECT_DOUBLE_EQ(result.foundRatio, 2.0 / 3.0);
    // The examined answers took 0.04, 0.02 and 0.06 s, so the median is 0.04. With the other two
    // (0.01 and 0.001) included it would drop to 0.02.
    EXPECT_DOUBLE_EQ(*result.medianLatencySeconds, 0.04);
    EXPECT_TRUE(result.groundTruth);
    EXPECT_EQ(result.positionCm.median, 0.6);
    EXPECT_EQ(result.rotationDegrees.max, 0.03);
    EXPECT_EQ(result.answers[1].positionCm, 0.5);
    // This answer is NotFound and has no poseError, so its position error stays empty instead of
    // reading as a perfect 0.
    EXPECT_FALSE(result.answers[3].positionCm);
    EXPECT_DOUBLE_EQ(result.answers[4].seconds, 0.9);
}

TEST(ReplayOutputTest, AReplayThatFailedOrPrintedNoSummaryIsAFailureWithItsLastMessage) {
    const RecordingResult failed =
        ReadReplay("walk.tfs", {1, "", "localize: signed in\nsign-in failed for user demo\n"});
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(failed.error, "sign-in failed for user demo");
    // Cuts the output just before the summary, like a replay that ended halfway: the five answers
    // are intact and the exit status is 0.
    const std::string cut =
        std::string(ReplayOutput).substr(0, std::string(ReplayOutput).find("{\"kind\":\"summary\""));
    const RecordingResult unfinished = ReadReplay("walk.tfs", {0, cut, ""});
    // The child's own status was 0, so ReadReplay has to replace it; otherwise an incomplete
    // replay would look like a success.
    EXPECT_NE(unfinished.exitStatus, 0);
    EXPECT_EQ(unfinished.error, "the replay printed no summary");
}

TEST(ChildProcessTest, FeedsStandardInputAndCollectsBothOutputsAndTheStatus) {
    // cat runs until its input ends, so this returns only if RunProcess closes the child's
    // standard input after writing.
    const ProcessResult run = RunProcess({"/bin/sh", "-c", "cat; echo oops >&2; exit 3"}, "the password\n");
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.out, "the password\n");
    EXPECT_EQ(run.err, "oops\n");
}

TEST(ChildProcessTest, AChildThatStopsReadingEarlyDoesNotEndTheCaller) {
    // 4 MiB can't fit in the pipe, so the caller is still writing when head leaves after 10 bytes.
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the writing
    // process.
    const std::string big(4 << 20, 'x');  // far beyond a pipe's buffer
    const ProcessResult run = RunProcess({"/bin/sh", "-c", "head -c 10"}, big);
    // Input the child never read is no error: its own exit status decides.
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, std::string(10, 'x'));
}

TEST(ChildProcessTest, AProgramThatDoesNotExistIsAnError) {
    // A program that can't start throws, unlike one that starts and exits with a failure.
    // RunRegression turns this case into a failed replay with status -1.
    EXPECT_THROW(RunProcess({"/nonexistent/vela-toolbox"}, ""), std::runtime_error);
}

}  // namespace
