// The run history in both of its stores: a SQLite file, and a PostgreSQL server the test starts
// (skipped, with the reason, only where no server can be started). Each case runs against both,
// which must give the same answers.
#include "regress/RunHistory.h"

#include "HistoryReports.h"
#include "regress/HistoryLocation.h"
#include "regress/detail/PostgresConnection.h"
#include "regress/detail/SqliteConnection.h"
#include "support/PostgresServer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

namespace {

using namespace Tessel::Vela::Regress;
using namespace Tessel::Vela::Regress::Testing;

// One server for the whole test process, started when first asked for.
Tessel::Testing::PostgresServer* Server(std::string& whyNot) {
    static std::string reason;
    static std::unique_ptr<Tessel::Testing::PostgresServer> server = Tessel::Testing::PostgresServer::Start(reason);
    whyNot = reason;
    return server.get();
}

class RunHistoryTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("vela-history-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        if (GetParam() == "sqlite") {
            location = (folder / "history.sqlite").string();
            return;
        }
        std::string whyNot;
        Tessel::Testing::PostgresServer* server = Server(whyNot);
        if (!server) GTEST_SKIP() << "no PostgreSQL server could be started here: " << whyNot;
        password = server->Password();
        location = server->CreateDatabase("history_" + std::to_string(std::random_device{}()));
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::unique_ptr<detail::SqlConnection> Raw() const {
        if (IsPostgresUrl(location)) return std::make_unique<detail::PostgresConnection>(location);
        return std::make_unique<detail::SqliteConnection>(location, false);
    }

    std::filesystem::path folder;
    std::string location;
    std::string password;
};

TEST_P(RunHistoryTest, AppendedRunsReadBackOldestFirstWithTheFiguresOfAllTheirAnswers) {
    RunHistory history(location);
    RecordingResult bare = MakeRecording("bare.tfs", {}, 2, 30);
    bare.expectation.found = false;  // its NotFound answers are no misses
    const Report first = MakeReport("2027-01-03T20:00:00Z", {MakeRecording("a.tfs", {0.2, 0.4, 0.6, 0.7}, 1, 30),
                                                             MakeRecording("b.tfs", {0.8}, 0, 50), bare});
    Report second = MakeReport("2027-01-03T21:00:00Z",
                               {MakeRecording("a.tfs", {2.0, 2.5}, 2, 40), MakeRecording("b.tfs", {}, 3, 60)});
    second.shard = "1/2";
    second.clientFault = "image-turned";
    const std::int64_t one = history.Append(first);
    const std::int64_t two = history.Append(second);
    EXPECT_LT(one, two);

    const std::vector<HistoryRun> runs = history.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].run, one);
    EXPECT_EQ(runs[0].time, "2027-01-03T20:00:00Z");
    EXPECT_EQ(runs[0].serviceName, "大厅");
    EXPECT_EQ(runs[0].clientVersion, "2.7.0");
    EXPECT_TRUE(runs[0].passed);
    EXPECT_EQ(runs[0].recordingCount, 3);
    EXPECT_EQ(runs[0].examined, 6);
    EXPECT_EQ(runs[0].found, 5);
    EXPECT_DOUBLE_EQ(runs[0].foundRatio, 5.0 / 6.0);
    // Over all five Found answers (0.2 0.4 0.6 0.7 0.8), not the recordings' own medians.
    EXPECT_DOUBLE_EQ(*runs[0].medianPositionCm, 0.6);
    EXPECT_NEAR(*runs[0].p90PositionCm, 0.76, 1e-12);
    EXPECT_DOUBLE_EQ(*runs[0].medianResponseMs, 30);  // seven at 30 ms, one at 50
    EXPECT_TRUE(runs[0].failures.empty());

    EXPECT_FALSE(runs[1].passed);
    EXPECT_EQ(runs[1].shard, "1/2");
    EXPECT_EQ(runs[1].clientFault, "image-turned");
    std::set<std::string> failed;
    for (const GateFailure& f : runs[1].failures) failed.insert(f.recording + " " + f.gate);
    EXPECT_EQ(failed, (std::set<std::string>{"a.tfs found-ratio", "a.tfs median-position", "b.tfs found-ratio"}));
    EXPECT_EQ(runs[1].recordings.size(), 0u);  // lists carry no recordings

    const std::optional<HistoryRun> stored = history.Run(two);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->recordings.size(), 2u);
    const HistoryRecording& a = stored->recordings[0];
    EXPECT_EQ(a.name, "a.tfs");
    EXPECT_EQ(a.answers, 5);
    EXPECT_EQ(a.examined, 4);
    EXPECT_DOUBLE_EQ(a.foundRatio, 0.5);
    EXPECT_DOUBLE_EQ(*a.medianPositionCm, 2.5);
    EXPECT_DOUBLE_EQ(*a.medianResponseMs, 40);
    EXPECT_FALSE(a.passed);
    const HistoryRecording& b = stored->recordings[1];
    EXPECT_FALSE(b.medianPositionCm.has_value());
    EXPECT_EQ(stored->failures.size(), runs[1].failures.size());
    EXPECT_FALSE(history.Run(two + 100).has_value());
}

TEST_P(RunHistoryTest, TheRunsOfASetAreThoseOfTheSameServiceOnTheSameRecordings) {
    RunHistory history(location);
    const Report ab = MakeReport("t1", {MakeRecording("a.tfs", {0.2}, 0, 30), MakeRecording("b.tfs", {0.2}, 0, 30)});
    const Report ba = MakeReport("t2", {MakeRecording("b.tfs", {0.3}, 0, 30), MakeRecording("a.tfs", {0.3}, 0, 30)});
    const Report a = MakeReport("t3", {MakeRecording("a.tfs", {0.2}, 0, 30)});
    const Report other = MakeReport("t4", ab.recordings, "another-service");
    for (const Report* report : {&ab, &ba, &a, &other}) history.Append(*report);
    EXPECT_EQ(RecordingSetKey(ab), RecordingSetKey(ba));
    EXPECT_NE(RecordingSetKey(ab), RecordingSetKey(a));
    std::vector<std::string> times;
    for (const HistoryRun& run : history.RunsOfSet(ab.appId, RecordingSetKey(ab))) times.push_back(run.time);
    EXPECT_EQ(times, (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(history.Runs("another-service").size(), 1u);
}

TEST_P(RunHistoryTest, WritersSideBySideEachAppendEveryRunUnderItsOwnNumber) {
    // Shards of a fleet open a store that has no tables yet at the same moment, then append.
    constexpr int Writers = 4, RunsEach = 5;
    std::atomic<int> failures{0};
    std::vector<std::jthread> writers;
    for (int w = 0; w < Writers; ++w) {
        writers.emplace_back([&, w] {
            try {
                RunHistory history(location);
                for (int r = 0; r < RunsEach; ++r)
                    history.Append(MakeReport("writer " + std::to_string(w), {MakeRecording("a.tfs", {0.1}, 0, 20)}));
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
                ++failures;
            }
        });
    }
    writers.clear();
    ASSERT_EQ(failures, 0);
    RunHistory history(location);
    const std::vector<HistoryRun> runs = history.Runs();
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(Writers * RunsEach));
    std::set<std::int64_t> numbers;
    for (const HistoryRun& run : runs) numbers.insert(run.run);
    EXPECT_EQ(numbers.size(), runs.size());
}

TEST_P(RunHistoryTest, ARunThatCannotBeWrittenWholeLeavesNothingOfItselfBehind) {
    RunHistory history(location);
    // The store refuses one recording's row, as a full disk or a lost server would refuse any.
    if (IsPostgresUrl(location)) {
        Raw()->Execute(
            "CREATE FUNCTION refuse_poison() RETURNS trigger AS $$ BEGIN IF NEW.name = 'poison.tfs' THEN RAISE "
            "EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql; CREATE TRIGGER refuse_poison BEFORE "
            "INSERT ON regress_recordings FOR EACH ROW EXECUTE FUNCTION refuse_poison()");
    } else {
        Raw()->Execute(
            "CREATE TRIGGER refuse_poison BEFORE INSERT ON regress_recordings WHEN NEW.name = 'poison.tfs' BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END");
    }
    const Report poisoned =
        MakeReport("t1", {MakeRecording("a.tfs", {0.1}, 0, 20), MakeRecording("poison.tfs", {0.1}, 0, 20)});
    EXPECT_THROW(history.Append(poisoned), std::runtime_error);
    EXPECT_TRUE(history.Runs().empty());
    EXPECT_TRUE(Raw()->Query("SELECT run_id FROM regress_recordings", {}).empty());
    // The same session goes on: the failed transaction was rolled back, not left open.
    history.Append(MakeReport("t2", {MakeRecording("a.tfs", {0.1}, 0, 20)}));
    EXPECT_EQ(history.Runs().size(), 1u);
}

TEST_P(RunHistoryTest, AHistoryOfANewerSchemaIsRefusedAndLeftAsItIs) {
    { RunHistory history(location); }
    Raw()->Execute("UPDATE regress_schema SET version = 7");
    try {
        RunHistory history(location);
        FAIL() << "a newer schema was opened";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("schema version 7, this toolbox reads versions 1 to 1"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(Raw()->Query("SELECT version FROM regress_schema", {}).at(0).Integer(0), 7);
}

INSTANTIATE_TEST_SUITE_P(Stores, RunHistoryTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST_P(RunHistoryTest, ReadingAPlaceWithNoHistoryMakesNone) {
    try {
        RunHistory history(location, RunHistory::Access::Read);
        FAIL() << "read a history that is not there";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(
            std::string(error.what()).find(IsPostgresUrl(location) ? "no regression history there" : "no such file"),
            std::string::npos)
            << error.what();
    }
    if (IsPostgresUrl(location)) {
        EXPECT_FALSE(Raw()->HasTable("regress_runs"));
    } else {
        EXPECT_FALSE(std::filesystem::exists(location));
    }
    RunHistory(location).Append(MakeReport("t1", {MakeRecording("a.tfs", {0.1}, 0, 20)}));
    EXPECT_EQ(RunHistory(location, RunHistory::Access::Read).Runs().size(), 1u);
}

TEST(RunHistoryFileTest, AFileThatCannotBeMadeIsNamedInTheError) {
    try {
        RunHistory history("/nonexistent-folder/history.sqlite");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent-folder/history.sqlite"), std::string::npos)
            << error.what();
    }
}

// What is not a regular file is never handed to SQLite, to write or to read: a folder, a FIFO (which
// SQLite would wait on for ever) and a link to one are refused naming what they are, and left as
// they are.
TEST(RunHistoryFileTest, ATargetThatIsNotARegularFileIsRefusedAndLeftAsItIs) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vela-history-kinds-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder / "folder.sqlite");
    ASSERT_EQ(::mkfifo((folder / "fifo.sqlite").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "fifo.sqlite", folder / "link.sqlite");
    struct Case {
        const char* name;
        const char* kind;
    };
    for (const Case& c :
         {Case{"folder.sqlite", "a folder"}, Case{"fifo.sqlite", "a FIFO"}, Case{"link.sqlite", "a FIFO"}}) {
        const std::string location = (folder / c.name).string();
        for (const RunHistory::Access access : {RunHistory::Access::Append, RunHistory::Access::Read}) {
            try {
                RunHistory history(location, access);
                ADD_FAILURE() << c.name << " was opened as a history";
            } catch (const std::runtime_error& error) {
                const std::string message = error.what();
                EXPECT_NE(message.find("history " + location + ": "), std::string::npos) << message;
                EXPECT_NE(message.find(std::string(c.kind) + ", not a regular file"), std::string::npos) << message;
            }
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "folder.sqlite"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "folder.sqlite"));
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo.sqlite"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.sqlite"));
    // Nothing of SQLite's (a journal, a write-ahead log) was made beside them.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 3u);
    std::filesystem::remove_all(folder);
}

TEST(RunHistoryServerTest, AWrongPasswordIsRefusedWithAMessageThatShowsNoPassword) {
    std::string whyNot;
    Tessel::Testing::PostgresServer* server = Server(whyNot);
    if (!server) GTEST_SKIP() << "no PostgreSQL server could be started here: " << whyNot;
    const std::string wrong = "Wr0ngPassw0rd";
    std::string url = server->Url();
    url.replace(url.find(server->Password()), server->Password().size(), wrong);
    try {
        RunHistory history(url);
        FAIL() << "signed in with a wrong password";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find(wrong), std::string::npos) << message;
        EXPECT_NE(message.find("postgresql://vela:***@127.0.0.1"), std::string::npos) << message;
        EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
    }
    // With the right password the same URL opens, and names itself masked.
    RunHistory history(server->Url());
    EXPECT_EQ(history.Where().find(server->Password()), std::string::npos);
}

}  // namespace
