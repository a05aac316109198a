// The result player: its configuration file, the load on its worker (timestamps from file names,
// block id overrides, ordering, stops) and the delivery of loaded records to played frames.
#include "localize/ResolveDataPlayer.h"

#include "ar/TrackerFixture.h"
#include "base/AtomicFile.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "localize/json/RecordJsonWriter.h"
#include "support/StepUntil.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

using Tessel::Testing::StepUntil;

namespace Tessel::Vela::Validation {
namespace {

using Config = ResolveDataPlayer::Config;

// A saved record with this frame timestamp and these located blocks.
std::string RecordText(double timestamp, std::vector<std::string> blocks = {}) {
    Data::ResolveData record;
    record.frameInput.emplace();
    record.frameInput->timestamp = timestamp;
    record.response.emplace();
    record.response->status = AR::VelaTrackerLocalizationStatus::Found;
    for (const std::string& id : blocks) {
        Data::BlockInstance instance;
        instance.blockId = id;
        instance.pose = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 2, 1};
        record.response->instances.push_back(instance);
    }
    return Data::ToRecordJson(record);
}

class ResolveDataPlayerTest : public AR::Testing::TrackerTest {
protected:
    ResolveDataPlayerTest() {
        MakeTrackerSession();
        runner = Engine::GameObject::Create("Runner")->AddComponent<AR::Testing::RecordingFilter>();
    }

    void Write(const std::string& name, const std::string& text) {
        Engine::WriteFileAtomically(folder.path() / name, std::string_view(text));
    }

    Config InFolder() const {
        Config config;
        // An absent entry and an empty one stand before the real folder, so each test that uses
        // this configuration also shows that entries naming no folder do not stop the load.
        config.folders = {std::nullopt, std::string(), folder.path().string()};
        return config;
    }

    // Starts the player and steps until its load routine ended.
    void Load(ResolveDataPlayer& player, const Config& config) {
        player.Start(session, config, runner, [this] { ++callbacks; });
        ASSERT_TRUE(StepUntil([&] { return !player.loading(); }));
    }

    std::vector<double> Timestamps(const ResolveDataPlayer& player) const {
        std::vector<double> stamps;
        // Needs a frame section in each record; RecordText always writes one.
        for (const Data::ResolveData& record : player.Records()) stamps.push_back(record.frameInput->timestamp);
        return stamps;
    }

    Tessel::Testing::TemporaryFolder folder;
    Engine::Component* runner = nullptr;
    int callbacks = 0;
};

TEST_F(ResolveDataPlayerTest, TheConfigurationFileKeepsDefaultsForAbsentMembers) {
    const Config empty = Config::FromText("{}");
    EXPECT_TRUE(empty.folders.empty());
    EXPECT_FALSE(empty.stabilizer);
    EXPECT_FALSE(empty.overrides.has_value());

    const Config full = Config::FromText(
        R"({"folders":["a",null,""],"stabilizer":true,"overrides":{"blocks":[{"id":"old","runtimeID":"new"}]}})");
    ASSERT_EQ(full.folders.size(), 3u);
    // Comparing the optional directly covers presence too, as an empty optional is unequal to any
    // value.
    EXPECT_EQ(full.folders[0], "a");
    // A null keeps its place as an empty entry instead of being dropped, hence the size of 3.
    EXPECT_FALSE(full.folders[1].has_value());
    EXPECT_TRUE(full.stabilizer);
    ASSERT_TRUE(full.overrides.has_value());
    ASSERT_EQ(full.overrides->blocks.size(), 1u);
    EXPECT_EQ(full.overrides->blocks[0].runtimeID, "new");
    // A single string is not accepted as a list of one folder.
    EXPECT_THROW(Config::FromText(R"({"folders":"a"})"), Data::RecordJsonError);
}

TEST_F(ResolveDataPlayerTest, AFolderWithoutRecordsLoadsNothingAndStillCallsBack) {
    // The content is valid JSON, so it is the name, without the .png.json ending, that keeps this
    // file out.
    Write("notes.txt", "{}");
    ResolveDataPlayer player;
    Load(player, InFolder());
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(player.loaded());
    EXPECT_TRUE(player.Records().empty());
}

TEST_F(ResolveDataPlayerTest, RecordsAreSortedAndRepairedFromTheirFileNames) {
    Write("2024-05-01_14-03-07.125.png.json", RecordText(12.5));
    Write("2024-05-01_14-03-07.100.png.json", RecordText(10.0));
    Write("11.25.png.json", RecordText(0));                    // timestamp from the name
    Write("2024-05-01_14-03-07.123.png.json", RecordText(0));  // a date: skipped
    Write("broken.png.json", "[1, 2]");                        // not a record: skipped
    Write("sub.png.json.tmp", RecordText(3));                  // not a record name
    // The nested file has a good name and a usable timestamp of 4, so its absence from the result
    // shows that subfolders are not searched.
    std::filesystem::create_directories(folder.path() / "nested");
    Engine::WriteFileAtomically(folder.path() / "nested" / "4.png.json", std::string_view(RecordText(4)));

    // Has to exist before the load starts, or the messages would not be collected.
    Engine::LogCapture log;
    ResolveDataPlayer player;
    Load(player, InFolder());
    ASSERT_EQ(callbacks, 1);
    // Order follows the timestamps, not the names: sorted by name, "11.25" would come before
    // "2024", giving 11.25, 10.0, 12.5.
    EXPECT_EQ(Timestamps(player), (std::vector<double>{10.0, 11.25, 12.5}));
    bool named = false;
    for (const Engine::LogLine& line : log.lines()) {
        if (line.level == Engine::LogLevel::Error &&
            line.text ==
                "fail to get timestamp from " + (folder.path() / "2024-05-01_14-03-07.123.png.json").string()) {
            named = true;
        }
    }
    EXPECT_TRUE(named);
}

TEST_F(ResolveDataPlayerTest, RecordsTakeTheTimeTheirFileNameTells) {
    using namespace std::chrono;
    Write("2024-05-01_14-03-07.125.png.json", RecordText(12.5));
    Write("2024-05-01_14-03-07.125_1.png.json", RecordText(12.75));
    Write("11.25.png.json", RecordText(11.25));  // no date-time in the name: the zero time

    ResolveDataPlayer player;
    Load(player, InFolder());
    const Data::LocalTime made =
        local_days(year{2024} / May / 1) + hours(14) + minutes(3) + seconds(7) + milliseconds(125);
    ASSERT_EQ(Timestamps(player), (std::vector<double>{11.25, 12.5, 12.75}));
    EXPECT_EQ(player.Records()[0].Time(), Data::ZeroLocalTime());
    EXPECT_EQ(player.Records()[1].Time(), made);
    EXPECT_EQ(player.Records()[2].Time(), made);
    EXPECT_TRUE(player.Records()[1].ToString(VELA_LOCALIZATION_DOMAIN).starts_with("14:03:07.125\n"));
}

TEST_F(ResolveDataPlayerTest, RecordsWithValuesThatAreNotFiniteAreSkippedWithAWarning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* file;
        std::string text;
    };
    std::string posed = RecordText(7.0, {"b1"});
    std::string scaled;
    {
        Data::ResolveData record = Data::FromRecordJson<Data::ResolveData>(posed);
        record.response->instances[0].pose[13] = std::numeric_limits<float>::quiet_NaN();
        posed = Data::ToRecordJson(record);
        record.response->instances[0].pose[13] = 0;
        record.response->instances[0].pose[0] = 3e38f;  // finite, but no rotation
        scaled = Data::ToRecordJson(record);
    }
    const Case cases[] = {
        {"nan.png.json", RecordText(nan)},
        {"infinite.png.json", RecordText(infinity)},
        {"below.png.json", RecordText(-infinity)},
        {"pose.png.json", posed},
        {"scaled.png.json", scaled},
    };
    for (const Case& c : cases) Write(c.file, c.text);
    for (int i = 0; i < 40; ++i) Write(std::to_string(i) + "-sound.png.json", RecordText(40.0 - i));

    Engine::LogCapture log;
    ResolveDataPlayer player;
    Load(player, InFolder());
    ASSERT_EQ(callbacks, 1);
    const std::vector<double> stamps = Timestamps(player);
    ASSERT_EQ(stamps.size(), 40u);
    EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
    for (const Case& c : cases) {
        const std::string file = (folder.path() / c.file).string();
        bool warned = false;
        for (const Engine::LogLine& line : log.lines()) {
            if (line.level == Engine::LogLevel::Warning && line.text.starts_with(file + " is skipped: ")) warned = true;
        }
        EXPECT_TRUE(warned) << c.file;
    }
}

TEST_F(ResolveDataPlayerTest, OverridesRewriteTheFirstMatchingIdOnlyOnce) {
    Write("1.png.json", RecordText(1, {"a", "b", "c"}));
    Config config = InFolder();
    config.overrides.emplace();
    // Each pair is an id and its replacement. "a" becomes "b" through the first pair and is not
    // passed on to the second, which would make it "z"; the original "b" does become "z". The
    // third pair is never reached for "a", and "c" stays because "C" differs in case.
    config.overrides->blocks = {{"a", "b"}, {"b", "z"}, {"a", "never"}, {"C", "case-sensitive"}};
    ResolveDataPlayer player;
    Load(player, config);
    ASSERT_EQ(player.Records().size(), 1u);
    std::vector<std::string> ids;
    for (const Data::BlockInstance& instance : player.Records()[0].response->instances) ids.push_back(instance.blockId);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "z", "c"}));
}

TEST_F(ResolveDataPlayerTest, StartResetsTheTrackerAndSetsTheStabilizer) {
    // Stabilization starts out false, so the true value seen after the load must come from Start.
    tracker->SetResultPoseType({.EnableLocalization = true, .EnableStabilization = false});
    Config config = InFolder();
    config.stabilizer = true;
    ResolveDataPlayer player;
    Load(player, config);
    EXPECT_TRUE(tracker->ResultPoseType().EnableLocalization);
    EXPECT_TRUE(tracker->ResultPoseType().EnableStabilization);
}

TEST_F(ResolveDataPlayerTest, StopBeforeStartMeansNoLoadAndNoCallback) {
    Write("1.png.json", RecordText(1));
    ResolveDataPlayer player;
    // The stop is remembered: a Start that comes later neither loads nor calls back.
    player.Stop();
    // With no callback to end the wait, this runs for the full 20 seconds of StepUntilCalledBack.
    Load(player, InFolder());
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(player.loaded());
}

TEST_F(ResolveDataPlayerTest, StopDuringLoadingStillCallsBack) {
    for (int i = 0; i < 400; ++i) Write(std::to_string(400 - i) + ".png.json", RecordText(400 - i));
    ResolveDataPlayer player;
    player.Start(session, InFolder(), runner, [this] { ++callbacks; });
    player.Stop();
    ASSERT_TRUE(StepUntil([this] { return callbacks > 0; }));
    EXPECT_EQ(callbacks, 1);
    EXPECT_LE(player.Records().size(), 400u);
}

TEST_F(ResolveDataPlayerTest, AMissingFolderIsLoggedAndTheLoadEnds) {
    Config config;
    // The path is never created. The callback must come even so, or a caller waiting for it would
    // hang.
    config.folders = {(folder.path() / "gone").string()};
    ResolveDataPlayer player;
    Load(player, config);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(player.Records().empty());
}

TEST_F(ResolveDataPlayerTest, PlayedFramesGetTheirRecordOrNothing) {
    Write("a.png.json", RecordText(100.0));
    Write("b.png.json", RecordText(100.5));
    ResolveDataPlayer player;
    std::vector<std::pair<double, bool>> delivered;
    player.Start(
        session, InFolder(), runner, [this] { ++callbacks; },
        [&](double at, const Data::ResolveData* record) { delivered.emplace_back(at, record != nullptr); });
    ASSERT_TRUE(StepUntil([this] { return callbacks > 0; }));
    player.Deliver(100.0004);
    player.Deliver(100.25);
    player.Deliver(100.5);
    EXPECT_EQ(delivered, (std::vector<std::pair<double, bool>>{{100.0004, true}, {100.25, false}, {100.5, true}}));
}

TEST(ResolveDataPlayerNames, TimestampsComeFromDecimalFileNamesOnly) {
    EXPECT_EQ(ResolveDataPlayer::TimestampFromFileName("1234.567.png.json"), 1234.567);
    // A name of zero is a valid timestamp, distinct from the empty result for names that cannot be
    // parsed.
    EXPECT_EQ(ResolveDataPlayer::TimestampFromFileName("0.png.json"), 0.0);
    // The name begins with digits, so a parser that stopped at the first other character would
    // return 2024; the whole part before .png.json has to be a number.
    EXPECT_FALSE(ResolveDataPlayer::TimestampFromFileName("2024-05-01_14-03-07.123.png.json"));
    EXPECT_FALSE(ResolveDataPlayer::TimestampFromFileName(".png.json"));
    EXPECT_FALSE(ResolveDataPlayer::TimestampFromFileName("12x.png.json"));
    // The number alone is not enough: the full .png.json ending is required.
    EXPECT_FALSE(ResolveDataPlayer::TimestampFromFileName("12.json"));
}

}  // namespace
}  // namespace Tessel::Vela::Validation
