// vela-toolbox tfs synth --world and vela-toolbox localize, end to end against vela-localcloud serving a
// temporary copy of the sample world that the synthetic recording's tag map was written into: the
// server finds the camera from the tags in the pictures, and localize measures the placed map
// against the recording's ground truth.
#include "ar/tfs/TfsReader.h"
#include "ar/tfs/TfsWriter.h"
#include "support/CommandRun.h"
#include "support/LocalCloudProcess.h"
#include "support/SharedBuildFixture.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>

namespace {

using nlohmann::json;
using Tessel::Testing::RunToolboxCommand;

// The ids and the name have to match the sample world, since the tests compare them with what the
// commands print and write. Lobby is passed as the app id; the first block is the one synth picks
// when it gets no --block.
constexpr const char* Lobby = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
constexpr const char* LobbyFirstBlock = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01";
constexpr const char* LobbyFirstBlockName = "Atrium";
// The block that gets an empty tag map, so that a recording made in it has nothing to be located
// by.
constexpr const char* LobbySecondBlock = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a02";
// Sent on the command's standard input followed by a newline, not as an argument. The tests also
// search the output for it to check that it isn't echoed.
constexpr const char* Password = "vela-demo";

// Parses output that holds one JSON value per line, skipping empty lines. Any other text on
// standard output makes json::parse throw and so fails the test. The result can be empty, so check
// its size before taking front() or back().
std::vector<json> JsonLines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty()) lines.push_back(json::parse(line));
    }
    return lines;
}

// The sample world with the walk's and the bare block's recordings written into it.
void Synthesise(const std::filesystem::path& folder) {
    // The world is copied first because synth writes the tag maps into it, and the sample world
    // has to stay as it is.
    const std::filesystem::path world = folder / "world";
    std::filesystem::copy(Tessel::Vela::Testing::LocalCloudProcess::SampleWorld(), world,
                          std::filesystem::copy_options::recursive);
    // 2 seconds at 10 frames per second give the 20 frames, 0.1 s apart, that the expected answer
    // counts and timestamps below are worked out from. Changing either number changes those too.
    const auto synth =
        RunToolboxCommand({"tfs", "synth", "--out", (folder / "walk.tfs").string(), "--seconds", "2", "--fps", "10",
                           "--size", "640x480", "--world", world.string(), "--app-id", Lobby});
    // Throwing keeps a failed synth from passing for a finished fixture, which would surface later
    // as confusing errors in the tests.
    if (synth.exitStatus != 0) throw std::runtime_error("tfs synth failed: " + synth.err);
    // Saved as a file because only the folder outlives this function: the process that uses the
    // fixture may not be the one that made it, and it reads the summary back from here.
    std::ofstream(folder / "synth.json") << synth.out;
    const auto none = RunToolboxCommand({"tfs", "synth", "--out", (folder / "bare.tfs").string(), "--seconds", "1",
                                         "--fps", "10", "--size", "640x480", "--tags", "0", "--world", world.string(),
                                         "--app-id", Lobby, "--block", LobbySecondBlock});
    if (none.exitStatus != 0) throw std::runtime_error("tfs synth failed: " + none.err);
}

// The recording, the world it was written into and the server on that world, shared by the suite.
struct LocalizeWorld {
    std::filesystem::path folder;
    std::filesystem::path world;
    std::filesystem::path stream;
    std::filesystem::path bare;  // a block without tags
    std::filesystem::path network;
    // What synth printed for the walk, with the path of the tag map changed to point into this
    // copy of the world.
    json synthSummary;
    // Held by pointer so that it can start after the world is in place and be stopped before the
    // folder is deleted.
    std::unique_ptr<Tessel::Vela::Testing::LocalCloudProcess> cloud;

    LocalizeWorld() {
        std::random_device random;
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() / ("vela-localize-cli-" + std::to_string(random()));
        world = folder / "world";
        stream = folder / "walk.tfs";
        bare = folder / "bare.tfs";
        // Synthesised once per build for all the suite's processes; each test gets its own copy.
        const std::filesystem::path made = Tessel::Testing::SharedBuildFixture(
            "localize-walk", {VELA_TOOLBOX_EXE, Tessel::Vela::Testing::LocalCloudProcess::SampleWorld()}, Synthesise);
        // Has to come before synth.json is read and before the server starts, as both use the
        // copied files.
        Tessel::Testing::CopyFixture(made, folder);
        synthSummary = json::parse(std::ifstream(folder / "synth.json"));
        // The summary still names the file inside the shared fixture. Taken relative to the
        // fixture's world, the path becomes "tags/<block id>.json", which is then put under this
        // copy's world. Without this the tests would look at the fixture's file and not at the one
        // the server works with.
        json& tagMap = synthSummary["tagMap"];
        tagMap["file"] =
            (world / std::filesystem::path(tagMap["file"].get<std::string>()).lexically_relative(made / "world"))
                .string();

        Tessel::Vela::Testing::LocalCloudProcess::Options options;
        options.World = world;
        cloud = std::make_unique<Tessel::Vela::Testing::LocalCloudProcess>(options);
        network = folder / "network.json";
        // Written once the server runs, because the certificate path and the address to connect to
        // come from it. The unnamed stream is closed at the end of the statement, so the file is
        // complete before a command reads it.
        std::ofstream(network)
            << json{{"caFile", cloud->CaPath().string()}, {"connectTo", {cloud->ConnectTo()}}}.dump();
    }
    ~LocalizeWorld() {
        // Stops the server before the world it serves is deleted. The error_code overload of
        // remove_all reports failure without throwing, which a destructor must not do.
        cloud.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

class LocalizeCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = new LocalizeWorld(); }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    static std::vector<std::string> Localize(const std::string& appId, std::vector<std::string> extra = {},
                                             const std::filesystem::path& network = {}) {
        std::vector<std::string> arguments{"localize",  shared->stream.string(),
                                           "--user",    "demo",
                                           "--app-id",  appId,
                                           "--network", (network.empty() ? shared->network : network).string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }
    // A copy of the suite's walk, with its ground truth, whose every frame's intrinsics `change` edits
    // (how recordings say what a camera did not give).
    static std::filesystem::path CopyOfTheWalk(const std::string& name,
                                               const std::function<void(Tessel::AR::Tfs::Intrinsics&)>& change) {
        const std::filesystem::path path = shared->folder / name;
        const Tessel::AR::Tfs::TfsReader walk(shared->stream);
        Tessel::AR::Tfs::TfsWriter copy(path, walk.header());
        if (walk.groundTruthHeader()) copy.WriteGroundTruthHeader(*walk.groundTruthHeader());
        for (std::size_t i = 0; i < walk.frameCount(); ++i) {
            Tessel::AR::Tfs::FrameRecord frame = walk.ReadFrame(i);
            change(frame.intrinsics);
            EXPECT_TRUE(copy.WriteFrame(std::move(frame))) << name << " frame " << i;
            if (const auto truth = walk.ReadGroundTruth(i)) copy.WriteGroundTruth(*truth);
        }
        copy.Close();
        return path;
    }
    static LocalizeWorld* shared;
};

LocalizeWorld* LocalizeCommandTest::shared = nullptr;

TEST_F(LocalizeCommandTest, SynthWritesTheTagMapOfTheBlockIntoTheWorld) {
    const json& tagMap = shared->synthSummary["tagMap"];
    EXPECT_EQ(tagMap["blockId"], LobbyFirstBlock);
    EXPECT_EQ(tagMap["blockName"], LobbyFirstBlockName);
    const std::filesystem::path file = tagMap["file"].get<std::string>();
    EXPECT_EQ(file, shared->world / "tags" / (std::string(LobbyFirstBlock) + ".json"));
    const json written = json::parse(std::ifstream(file));
    EXPECT_EQ(written["blockId"], LobbyFirstBlock);
    EXPECT_EQ(written["family"], "tag36h11");
    ASSERT_EQ(written["tags"].size(), 24u);
    EXPECT_EQ(written["tags"][0]["id"], 0);
    EXPECT_EQ(written["tags"][0]["pose"].size(), 16u);
    // The block without tags has an empty map; no alignment from ground truth is written any more.
    const json bare = json::parse(std::ifstream(shared->world / "tags" / (std::string(LobbySecondBlock) + ".json")));
    EXPECT_TRUE(bare["tags"].empty());
    EXPECT_FALSE(std::filesystem::exists(shared->world / "localization"));
    // The sample world itself is left alone: its own map of that block still has its tags.
    const json shipped = json::parse(std::ifstream(Tessel::Vela::Testing::LocalCloudProcess::SampleWorld() / "tags" /
                                                   (std::string(LobbySecondBlock) + ".json")));
    EXPECT_EQ(shipped["tags"].size(), 24u);
}

TEST_F(LocalizeCommandTest, ABlocksTagsGetIdsNoOtherBlockOfTheWorldUses) {
    // The recording is as short and small as it can be, since only the tag map it writes matters
    // here. The map stays in the shared world, which the other tests tolerate because they look at
    // the first two blocks only.
    const auto run =
        RunToolboxCommand({"tfs", "synth", "--out", (shared->folder / "third.tfs").string(), "--seconds", "0.2",
                           "--fps", "5", "--size", "64x48", "--tags", "6", "--world", shared->world.string(),
                           "--app-id", Lobby, "--block", "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a04"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json written = json::parse(std::ifstream(json::parse(run.out)["tagMap"]["file"].get<std::string>()));
    ASSERT_EQ(written["tags"].size(), 6u);
    // Holds as long as no other test adds tags to the shared world: the second block's map is
    // empty, so the first block's ids are the only ones taken.
    EXPECT_EQ(written["tags"][0]["id"], 24);  // after the first block's 0..23
}

TEST_F(LocalizeCommandTest, SynthRefusesAServiceTheWorldDoesNotHave) {
    // The id is well formed but belongs to no service of the world, so it is the lookup that fails
    // and not the parsing of the argument.
    const auto run = RunToolboxCommand({"tfs", "synth", "--out", (shared->folder / "other.tfs").string(), "--seconds",
                                        "0.5", "--fps", "4", "--size", "64x48", "--world", shared->world.string(),
                                        "--app-id", "00000000-0000-4000-8000-000000000000"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("has no service 00000000-0000-4000-8000-000000000000"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(shared->world / "localization" / "other.json"));
    EXPECT_FALSE(std::filesystem::exists(shared->folder / "other.tfs"));  // refused before anything is written
}

TEST_F(LocalizeCommandTest, TheRecordingLocalizesMostlyFoundOnTheRightBlockWithTheRootOnTheGroundTruth) {
    const std::filesystem::path results = shared->folder / "results";
    const auto run = RunToolboxCommand(Localize(Lobby, {"--results", results.string()}), std::string(Password) + "\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Neither the typed password nor the other string may show up in what the run prints.
    EXPECT_EQ(run.out.find(Password), std::string::npos);
    EXPECT_EQ(run.err.find("demo-secret"), std::string::npos);
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_GE(lines.size(), 2u) << run.out;
    const json& summary = lines.back();
    ASSERT_EQ(summary["kind"], "summary");
    // Everything but the last line, which was just checked to be the summary. The size check above
    // keeps the range valid.
    const std::vector<json> answers(lines.begin(), lines.end() - 1);
    // The replay is paced by the recording: of the 20 frames 0.1 s apart, those at least 0.25 s after
    // the one sent before go, however slowly the machine or the server works.
    ASSERT_EQ(answers.size(), 7u) << run.out;
    // Worked through: frames lie at 100.0, 100.1, 100.2 and so on. After 100.0 the first one at
    // least 0.25 s later is 100.3, then 100.6, up to 101.8, which makes 7 answers spaced 0.3 s
    // apart.
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_NEAR(answers[i]["frameTimestamp"].get<double>(), 100.0 + 0.3 * static_cast<double>(i), 1e-6);
    }

    // Ground truth: after a Found answer the block root lies where the map frame's origin is in the
    // tracking world at that frame (tracking drifts, so that moves).
    const Tessel::AR::Tfs::TfsReader reader(shared->stream);
    // Keyed by frame timestamp, the value that ties an answer to its frame. Multiplying the
    // camera's pose in the tracking world by the inverse of its pose in the map cancels the camera
    // and leaves the map's pose in the tracking world.
    std::map<double, Tessel::AR::Pose> truths;
    for (std::size_t i = 0; i < reader.frameCount(); ++i) {
        const auto gt = reader.ReadGroundTruth(i);
        truths[reader.ReadFrame(i).timestamp] = gt->trackingPose * gt->mapPose.Inverse();
    }
    std::vector<double> positionErrors;
    std::map<std::string, int> statuses;
    int found = 0;
    double lastTimestamp = 0;
    for (const json& answer : answers) {
        ASSERT_EQ(answer["kind"], "answer");
        // Counted here independently, to be compared with the counts in the summary further down.
        ++statuses[answer["status"].get<std::string>()];
        const double timestamp = answer["frameTimestamp"].get<double>();
        EXPECT_GE(timestamp, 100.0);
        EXPECT_LE(timestamp, 101.9 + 1e-9);
        // Strictly increasing timestamps show that answers are printed in frame order and that no
        // frame is answered twice.
        EXPECT_GT(timestamp, lastTimestamp);
        lastTimestamp = timestamp;
        EXPECT_GT(answer["serverResponseDuration"].get<double>(), 0.0);
        EXPECT_TRUE(std::filesystem::exists(answer["record"].get<std::string>())) << answer.dump();
        EXPECT_TRUE(std::filesystem::exists(answer["picture"].get<std::string>())) << answer.dump();
        // Answers of another status carry no placement to measure; they only take part in the
        // counts.
        if (answer["status"] != "Found") continue;
        ++found;
        ASSERT_EQ(answer["blocks"].size(), 1u);
        EXPECT_EQ(answer["blocks"][0]["id"], LobbyFirstBlock);
        EXPECT_EQ(answer["blocks"][0]["name"], LobbyFirstBlockName);
        EXPECT_GT(answer["serverCalculationDuration"].get<double>(), 0.0);
        // An exact lookup by double could miss after the trip through JSON. Starting 1e-6 below
        // the timestamp finds the same frame even when the printed value is slightly off, and with
        // frames 0.1 s apart it can't land on a neighbour.
        const auto truth = truths.lower_bound(timestamp - 1e-6);
        ASSERT_NE(truth, truths.end());
        const json& position = answer["blockRoot"]["position"];
        const glm::vec3 placed(position[0].get<float>(), position[1].get<float>(), position[2].get<float>());
        // Positions are in metres, while the command reports centimetres, hence the factor of 100.
        const double error = glm::length(placed - truth->second.position) * 100.0;
        EXPECT_LT(error, 5.0) << answer.dump();
        // The command's own error has to agree with the one computed here from the recording, so
        // the summary's figures can be relied on in the checks below.
        EXPECT_NEAR(answer["poseError"]["positionCm"].get<double>(), error, 1e-3);
        positionErrors.push_back(error);
        const json& rotation = answer["blockRoot"]["rotation"];
        // The JSON lists the quaternion as x, y, z, w. The dot product of two unit quaternions is
        // the cosine of half the angle between them, and the absolute value is taken because q and
        // -q are the same rotation. A value of 0.99999 corresponds to about 0.5 degrees.
        const double dot = rotation[0].get<double>() * truth->second.rotation.x +
                           rotation[1].get<double>() * truth->second.rotation.y +
                           rotation[2].get<double>() * truth->second.rotation.z +
                           rotation[3].get<double>() * truth->second.rotation.w;
        EXPECT_GT(std::abs(dot), 0.99999);
        EXPECT_LT(answer["poseError"]["rotationDegrees"].get<double>(), 0.5);
    }
    // Every frame of the well-lit room shows enough tags: all but the wake-up answer are Found.
    EXPECT_GE(found + statuses["WakingUp"], static_cast<int>(answers.size())) << run.out;
    // Sorted so that back() is the largest error; the check for emptiness has to come before
    // back() is called.
    std::sort(positionErrors.begin(), positionErrors.end());
    ASSERT_FALSE(positionErrors.empty());
    EXPECT_EQ(summary["poseError"]["answers"], positionErrors.size());
    EXPECT_NEAR(summary["poseError"]["positionCm"]["max"].get<double>(), positionErrors.back(), 1e-3);
    // The median is held to 1 cm, though a single answer may be off by up to 5 cm, so one poor
    // frame doesn't fail the test but a general loss of accuracy does.
    EXPECT_LT(summary["poseError"]["positionCm"]["median"].get<double>(), 1.0) << summary.dump();
    EXPECT_LT(summary["poseError"]["rotationDegrees"]["median"].get<double>(), 0.1) << summary.dump();

    EXPECT_EQ(summary["answers"], answers.size());
    using Counts = std::map<std::string, int>;
    EXPECT_EQ(summary["statuses"].get<Counts>(), statuses);
    // The ratio is taken over all answers, a wake-up answer included, so it can be below 1 in a
    // good run.
    EXPECT_DOUBLE_EQ(summary["foundRatio"].get<double>(), static_cast<double>(found) / answers.size());
    EXPECT_GT(summary["medianResponseSeconds"].get<double>(), 0.0);
    // The time from the first frame to the last: 20 frames have 19 gaps of 0.1 s.
    EXPECT_NEAR(summary["recordingSeconds"].get<double>(), 1.9, 1e-3);
    EXPECT_EQ(summary["frames"], 20);

    std::size_t records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(results)) {
        // Records end in ".png.json", which tells them apart from the pictures in the same folder.
        // There must be one for each answer, whatever its status.
        if (entry.path().string().ends_with(".png.json")) ++records;
    }
    EXPECT_EQ(records, answers.size());
    const json record = json::parse(std::ifstream(answers.back()["record"].get<std::string>()));
    EXPECT_EQ(record["request"]["cls"]["AppID"], Lobby);
    // The record keeps the request that was sent, so it is searched as a whole for a string that
    // must not be stored.
    EXPECT_EQ(record.dump().find("demo-secret"), std::string::npos);
}

// A pose of a TUM trajectory file, read and combined here with the test's own small math, in double.
struct TumPose {
    double t = 0;
    std::array<double, 3> p{};
    std::array<double, 4> q{};  // x, y, z, w
};

std::vector<TumPose> ReadTum(const std::filesystem::path& file) {
    std::vector<TumPose> poses;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        TumPose pose;
        fields >> pose.t >> pose.p[0] >> pose.p[1] >> pose.p[2] >> pose.q[0] >> pose.q[1] >> pose.q[2] >> pose.q[3];
        std::string rest;
        EXPECT_TRUE(fields && !(fields >> rest)) << file << ": " << line;
        poses.push_back(pose);
    }
    return poses;
}

using Quaternion = std::array<double, 4>;
Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    return {
        a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
        a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}
Quaternion Conjugate(const Quaternion& q) { return {-q[0], -q[1], -q[2], q[3]}; }
std::array<double, 3> Rotate(const Quaternion& q, const std::array<double, 3>& v) {
    const double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    const Quaternion r = Multiply(Multiply(q, {v[0], v[1], v[2], 0.0}), Conjugate(q));
    return {r[0] / n, r[1] / n, r[2] / n};
}
// Where the block's origin is in the camera's frame: the inverse pose applied to the origin.
std::array<double, 3> OriginSeenFromCamera(const TumPose& camera) {
    const std::array<double, 3> p = Rotate(Conjugate(camera.q), camera.p);
    return {-p[0], -p[1], -p[2]};
}
double AngleDegrees(const Quaternion& a, const Quaternion& b) {
    const Quaternion r = Multiply(a, Conjugate(b));
    const double vector = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    return 2.0 * std::atan2(vector, std::abs(r[3])) * 180.0 / 3.14159265358979323846;
}
// Median / 90th percentile by linear interpolation between ranks.
double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const double rank = fraction * static_cast<double>(values.size() - 1);
    const std::size_t low = static_cast<std::size_t>(std::floor(rank));
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

// The trajectories localize writes give back, with a reader and math of the test's own, the pose
// errors it printed: the map placed wrongly by (dp, dR) puts the block's origin at a different place
// as seen from the camera, and turns the camera by the same angle.
TEST_F(LocalizeCommandTest, TheTrajectoryFilesGiveBackThePoseErrorsLocalizePrinted) {
    const std::filesystem::path folder = shared->folder / "trajectory";
    const auto run =
        RunToolboxCommand(Localize(Lobby, {"--trajectory", folder.string()}), std::string(Password) + "\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    std::map<double, json> printed;
    for (const json& line : lines) {
        if (line["kind"] == "answer" && line.contains("poseError")) printed[line["frameTimestamp"]] = line["poseError"];
    }
    const std::vector<TumPose> estimate = ReadTum(folder / "estimate.tum");
    const std::vector<TumPose> truth = ReadTum(folder / "truth.tum");
    ASSERT_EQ(estimate.size(), truth.size());
    ASSERT_EQ(estimate.size(), printed.size()) << run.out;
    ASSERT_GE(estimate.size(), 3u);
    std::vector<double> positions, rotations;
    for (std::size_t i = 0; i < estimate.size(); ++i) {
        EXPECT_EQ(estimate[i].t, truth[i].t);
        const auto answer = printed.lower_bound(estimate[i].t - 1e-9);
        ASSERT_NE(answer, printed.end());
        ASSERT_NEAR(answer->first, estimate[i].t, 1e-9);
        const auto a = OriginSeenFromCamera(estimate[i]);
        const auto b = OriginSeenFromCamera(truth[i]);
        const double position = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) * 100.0;
        const double rotation = AngleDegrees(estimate[i].q, truth[i].q);
        EXPECT_NEAR(position, answer->second["positionCm"].get<double>(), 1e-3) << answer->second.dump();
        EXPECT_NEAR(rotation, answer->second["rotationDegrees"].get<double>(), 2e-3) << answer->second.dump();
        // The true camera walks through the room, metres from the block's origin.
        EXPECT_GT(std::hypot(truth[i].p[0], truth[i].p[2]), 0.1);
        positions.push_back(position);
        rotations.push_back(rotation);
    }
    const json& spread = lines.back()["poseError"];
    EXPECT_NEAR(Percentile(positions, 0.5), spread["positionCm"]["median"].get<double>(), 1e-3);
    EXPECT_NEAR(Percentile(positions, 0.9), spread["positionCm"]["p90"].get<double>(), 1e-3);
    EXPECT_NEAR(*std::max_element(positions.begin(), positions.end()), spread["positionCm"]["max"].get<double>(), 1e-3);
    EXPECT_NEAR(Percentile(rotations, 0.5), spread["rotationDegrees"]["median"].get<double>(), 2e-3);
}

// The answer comes from the pixels: with the block's tags moved by d in the block, the same pictures
// put the block's origin d the other way, so that the tags stay where the camera sees them.
TEST_F(LocalizeCommandTest, ShiftingTheBlocksTagMapShiftsTheLocatedBlockRootByTheSameOffset) {
    // A copy of the world with a server of its own, because changing the shared map would move the
    // block for the other tests.
    const std::filesystem::path shifted = shared->folder / "shifted-world";
    std::filesystem::copy(shared->world, shifted, std::filesystem::copy_options::recursive);
    const std::filesystem::path mapFile = shifted / "tags" / (std::string(LobbyFirstBlock) + ".json");
    json map = json::parse(std::ifstream(mapFile));
    // A different size on each axis and one negative value, so that swapped axes or a lost sign
    // can't go unnoticed.
    const glm::vec3 offset(0.40f, -0.15f, 0.25f);
    // Elements 12 to 14 of the pose are its translation in a column-major matrix. The rotation is
    // left alone, so each tag moves by the same offset in the block's axes.
    for (json& tag : map["tags"]) {
        for (int axis = 0; axis < 3; ++axis)
            tag["pose"][12 + axis] = tag["pose"][12 + axis].get<double>() + offset[axis];
    }
    // Closed at the end of the statement, so the changed map is on disk before the server below
    // starts.
    std::ofstream(mapFile) << map.dump();
    Tessel::Vela::Testing::LocalCloudProcess cloud({.World = shifted});
    const std::filesystem::path network = shared->folder / "shifted-network.json";
    std::ofstream(network) << json{{"caFile", cloud.CaPath().string()}, {"connectTo", {cloud.ConnectTo()}}}.dump();

    const auto run = RunToolboxCommand(Localize(Lobby, {}, network), std::string(Password) + "\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const Tessel::AR::Tfs::TfsReader reader(shared->stream);
    std::map<double, Tessel::AR::Pose> truths;
    for (std::size_t i = 0; i < reader.frameCount(); ++i) {
        const auto gt = reader.ReadGroundTruth(i);
        truths[reader.ReadFrame(i).timestamp] = gt->trackingPose * gt->mapPose.Inverse();
    }
    // Per Found answer: the placed root in the true root's axes, which should be -offset.
    std::vector<float> moved[3];
    for (const json& answer : JsonLines(run.out)) {
        if (answer["kind"] != "answer" || answer["status"] != "Found") continue;
        const Tessel::AR::Pose truth = truths.lower_bound(answer["frameTimestamp"].get<double>() - 1e-6)->second;
        const json& p = answer["blockRoot"]["position"];
        // A tag at t in the block now claims to be at t + d, but the picture still shows it where
        // it was. The root therefore moves by -d in the block's own axes, here (-0.40, 0.15,
        // -0.25). The inverse of the true pose brings the placed position into those axes, so the
        // tracking world's orientation drops out.
        const glm::vec3 local =
            truth.Inverse().TransformPoint({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
        for (int axis = 0; axis < 3; ++axis) moved[axis].push_back(local[axis]);
    }
    ASSERT_GE(moved[0].size(), 2u) << run.out;
    for (int axis = 0; axis < 3; ++axis) {
        std::sort(moved[axis].begin(), moved[axis].end());
        // The element at size / 2 of the sorted values is the median, the upper of the two middle
        // ones for an even count. It keeps one outlier from deciding; the tolerance is 1 cm.
        EXPECT_NEAR(moved[axis][moved[axis].size() / 2], -offset[axis], 0.01) << "axis " << axis;
    }
}

// A client that sends its pictures the wrong way round still gets answers (the tags read in any
// orientation), but the pose from them puts the map far from the truth: only the error shows it.
TEST_F(LocalizeCommandTest, ASimulatedClientThatTurnsItsPicturesIsFoundWithTheMapFarFromTheTruth) {
    const auto run =
        RunToolboxCommand(Localize(Lobby, {"--simulate-client-fault", "image-turned"}), std::string(Password) + "\n");
    // The run succeeds because every answer is a valid one: a wrong placement isn't an error to
    // the command and shows only in the figures checked below.
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json summary = JsonLines(run.out).back();
    ASSERT_EQ(summary["kind"], "summary");
    ASSERT_GE(summary["poseError"]["answers"].get<int>(), 1) << run.out;
    // These are lower bounds, far above the 1 cm and 0.1 degrees that the unturned recording must
    // stay under, so the two cases can't be confused.
    EXPECT_GT(summary["poseError"]["positionCm"]["median"].get<double>(), 10.0) << summary.dump();
    EXPECT_GT(summary["poseError"]["rotationDegrees"]["median"].get<double>(), 90.0) << summary.dump();
}

// The server holds every localization answer for a delay that is no whole number of frames: the
// response time is the exchange's own, from the HTTP client, not the frame at which the replay's
// loop (60 steps a second) happened to see it.
TEST_F(LocalizeCommandTest, ResponseTimesAreTheExchangesOwnWithTheirPartsNotWholeFrames) {
    constexpr double DelaySeconds = 0.137;  // 8.22 frames of 1/60 s
    const json rule = {{"kind", "latency"},
                       {"pathPrefix", std::string("/localize/") + Lobby},
                       {"latencyMs", static_cast<int>(DelaySeconds * 1000)}};
    ASSERT_EQ(shared->cloud->SetFaults(rule.dump()).Status, 200);
    const auto run = RunToolboxCommand(Localize(Lobby, {"--max-seconds", "1.2"}), std::string(Password) + "\n");
    shared->cloud->ClearFaults();
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    std::vector<double> durations;
    int reused = 0;
    for (const json& line : lines) {
        if (line["kind"] != "answer") continue;
        const double seconds = line["serverResponseDuration"].get<double>();
        EXPECT_GE(seconds, DelaySeconds) << line.dump();
        const json& parts = line["exchange"];
        ASSERT_TRUE(parts.is_object()) << line.dump();
        EXPECT_NEAR(parts["totalMs"].get<double>(), seconds * 1000.0, 1e-6) << line.dump();
        EXPECT_GE(parts["firstByteMs"].get<double>(), DelaySeconds * 1000.0) << line.dump();
        EXPECT_LE(parts["firstByteMs"].get<double>(), parts["totalMs"].get<double>()) << line.dump();
        EXPECT_LE(parts["connectMs"].get<double>(), parts["firstByteMs"].get<double>()) << line.dump();
        if (parts["reusedConnection"].get<bool>()) {
            ++reused;
            EXPECT_EQ(parts["tlsMs"].get<double>(), 0.0) << line.dump();
        } else {
            EXPECT_GT(parts["tlsMs"].get<double>(), 0.0) << line.dump();
            EXPECT_LE(parts["connectMs"].get<double>(), parts["tlsMs"].get<double>()) << line.dump();
        }
        durations.push_back(seconds);
    }
    ASSERT_GE(durations.size(), 3u) << run.out;
    // The connection is kept between the answers of one replay.
    EXPECT_GE(reused, 1) << run.out;
    // Timed at frames, every duration would be a whole number of 1/60 s (to the clock's jitter).
    const bool allWholeFrames = std::all_of(durations.begin(), durations.end(), [](double seconds) {
        const double frames = seconds * 60.0;
        return std::abs(frames - std::round(frames)) < 0.02;
    });
    EXPECT_FALSE(allWholeFrames) << run.out;
    EXPECT_NEAR(lines.back()["medianResponseMs"].get<double>(),
                lines.back()["medianResponseSeconds"].get<double>() * 1000.0, 1e-6);
}

TEST_F(LocalizeCommandTest, AnUnknownSimulatedClientFaultIsAUsageError) {
    const auto run =
        RunToolboxCommand(Localize(Lobby, {"--simulate-client-fault", "sideways"}), std::string(Password) + "\n");
    // Status 2 is for a wrong command line, as against 1 for a run that fails. Nothing on standard
    // output shows that no playback was begun.
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
}

TEST_F(LocalizeCommandTest, ARecordingInABlockWithoutTagsIsNotFoundThroughout) {
    auto arguments = Localize(Lobby);
    arguments[1] = shared->bare.string();
    const auto run = RunToolboxCommand(arguments, std::string(Password) + "\n");
    // Finding nothing is a result, not a failure, so the status is 0.
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_GE(lines.size(), 2u);
    for (const json& line : lines) {
        if (line["kind"] == "answer") {
            EXPECT_NE(line["status"], "Found") << line.dump();
        }
    }
    EXPECT_EQ(lines.back()["foundRatio"], 0.0);
    // At least one and not all, because other statuses such as WakingUp may occur too. value()
    // gives 0 when the status has no entry, which makes the check fail cleanly.
    EXPECT_GE(lines.back()["statuses"].value("NotFound", 0), 1);
    EXPECT_EQ(lines.back()["poseError"]["answers"], 0);
    // With no Found answer there are no errors to take a median of, and null says so where 0 would
    // read as a perfect placement.
    EXPECT_TRUE(lines.back()["poseError"]["positionCm"]["median"].is_null());
}

TEST_F(LocalizeCommandTest, MaxSecondsStopsThePlaybackEarly) {
    const auto run = RunToolboxCommand(Localize(Lobby, {"--max-seconds", "0.6"}), std::string(Password) + "\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json summary = JsonLines(run.out).back();
    EXPECT_NEAR(summary["playedSeconds"].get<double>(), 0.6, 1.0 / 30);
    EXPECT_EQ(summary["answers"].get<int>(), 3);  // the frames at 0, 0.3 and 0.6 s of the recording
    // Progress for people: tenths of a second, not six decimals.
    EXPECT_TRUE(std::regex_search(run.err, std::regex(R"(localize: 0\.0 / \d+\.\d s, \d+ answers\n)"))) << run.err;
    EXPECT_FALSE(std::regex_search(run.err, std::regex(R"(\d\.\d{4})"))) << run.err;
}

TEST_F(LocalizeCommandTest, AnUnknownAppIdExitsWithOneAndSaysSo) {
    // The user and the password are right here, so the app id is the only thing that can be
    // refused.
    const auto run = RunToolboxCommand(Localize("00000000-0000-4000-8000-000000000000"), std::string(Password) + "\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("no localization service 00000000-0000-4000-8000-000000000000"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(LocalizeCommandTest, AWrongPasswordExitsWithOneAndSaysSo) {
    const auto run = RunToolboxCommand(Localize(Lobby), "not-the-password\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("sign-in failed for user demo: wrong user name or password"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("not-the-password"), std::string::npos);
    EXPECT_EQ(run.out, "");
}

TEST_F(LocalizeCommandTest, NoAccountServiceToReachExitsWithOneAndSaysSo) {
    const std::filesystem::path dead = shared->folder / "dead-network.json";
    std::ofstream(dead) << json{{"caFile", shared->cloud->CaPath().string()}, {"connectTo", {"::127.0.0.1:1"}}}.dump();
    auto arguments = Localize(Lobby);
    arguments[7] = dead.string();
    const auto run = RunToolboxCommand(arguments, std::string(Password) + "\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("sign-in failed for user demo: the account service cannot be reached"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(LocalizeCommandTest, ALocalizationServiceThatNeverAnswersExitsWithOneAfterTheSummary) {
    // The prefix limits the fault to the localization requests, so signing in still works and the
    // run gets as far as sending pictures.
    const std::string rule = json{{"kind", "close"}, {"pathPrefix", std::string("/localize/") + Lobby}}.dump();
    ASSERT_EQ(shared->cloud->SetFaults(rule).Status, 200);
    const auto run = RunToolboxCommand(Localize(Lobby, {"--max-seconds", "0.6"}), std::string(Password) + "\n");
    // Cleared right after the run and before any check: a failing ASSERT leaves the test at once,
    // and the fault would then stay on the shared server for the tests that follow.
    shared->cloud->ClearFaults();
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("localization service " + std::string(Lobby)), std::string::npos) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_FALSE(lines.empty());
    // The summary is printed even when every request failed, so a script reading the output can
    // count on it being the last line.
    EXPECT_EQ(lines.back()["kind"], "summary");
    EXPECT_EQ(lines.back()["foundRatio"], 0.0);
    EXPECT_EQ(lines.front()["status"], "UnknownError");
}

// Recordings keep 0 for a focal length the camera did not give. The client leaves it out of its
// requests rather than sending 0 as a value, and vela-localcloud, which needs it to solve the tags'
// poses, says so in every answer: the run ends with that cause, not with a malformed request.
TEST_F(LocalizeCommandTest, ARecordingWithoutFocalLengthIsAnsweredThatTheServiceNeedsOne) {
    const std::filesystem::path unknown = CopyOfTheWalk("unknown-focal.tfs", [](Tessel::AR::Tfs::Intrinsics& camera) {
        camera.focalLengthX = 0;
        camera.focalLengthY = 0;
    });
    std::vector<std::string> arguments = Localize(Lobby, {"--max-seconds", "1"});
    arguments[1] = unknown.string();
    const auto run = RunToolboxCommand(arguments, std::string(Password) + "\n");
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    // The failure line names the service's cause.
    EXPECT_NE(run.err.find("; the first: FocalLengthRequired: "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("MalformedRequest"), std::string::npos) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_GE(lines.size(), 2u) << run.out;
    int refused = 0;
    for (const json& line : lines) {
        // Before it localizes, a resting service may answer that it is waking up.
        if (line["kind"] != "answer" || line["status"] == "WakingUp") continue;
        ++refused;
        EXPECT_EQ(line["status"], "UnknownError") << line.dump();
        EXPECT_EQ(line.value("errorMessage", std::string()).rfind("FocalLengthRequired: ", 0), 0u) << line.dump();
    }
    EXPECT_GE(refused, 1) << run.out;
    EXPECT_EQ(lines.back()["kind"], "summary");
    EXPECT_EQ(lines.back()["answersInError"], refused);
}

// Recordings keep 0 for a principal point the camera did not give. The client leaves it out, and
// vela-localcloud takes the picture's centre, where the synthetic camera's lies within a pixel: the
// walk is still found, the map on the ground truth.
TEST_F(LocalizeCommandTest, ARecordingWithoutPrincipalPointIsLocalizedAboutThePicturesCentre) {
    const std::filesystem::path unknown = CopyOfTheWalk("unknown-centre.tfs", [](Tessel::AR::Tfs::Intrinsics& camera) {
        EXPECT_NE(camera.principalPointX, 0.0f);
        camera.principalPointX = 0;
        camera.principalPointY = 0;
    });
    std::vector<std::string> arguments = Localize(Lobby);
    arguments[1] = unknown.string();
    const auto run = RunToolboxCommand(arguments, std::string(Password) + "\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_GE(lines.size(), 2u) << run.out;
    const json& summary = lines.back();
    ASSERT_EQ(summary["kind"], "summary");
    const int answers = summary["answers"].get<int>();
    EXPECT_GE(summary["statuses"].value("Found", 0) + summary["statuses"].value("WakingUp", 0), answers) << run.out;
    EXPECT_GE(summary["poseError"]["answers"].get<int>(), 1) << run.out;
    EXPECT_LT(summary["poseError"]["positionCm"]["max"].get<double>(), 5.0) << summary.dump();
    EXPECT_LT(summary["poseError"]["rotationDegrees"]["max"].get<double>(), 0.5) << summary.dump();
}

// Whatever way the service fails, an answer in error makes the run exit 1 after the summary, with
// the count by status on standard error; the answers that came through are still printed.
TEST_F(LocalizeCommandTest, AnswersInErrorExitOneWithTheirCountWhateverWayTheServiceFails) {
    const std::string path = std::string("/localize/") + Lobby;
    struct Case {
        const char* name;
        json rule;
        const char* status;
        std::vector<std::string> extra;
    };
    // Each rule applies once ("times" is 1), so a run has both failed and usable answers. In the
    // last case the server holds its answer for 2.5 s against a request timeout of 1, which gives
    // a status of its own.
    const Case cases[] = {
        // The first request fails; the whole recording is played, so that the next ones come back
        // even when the server takes a second for each (a sanitizer build).
        {"an HTTP error", {{"kind", "error"}, {"pathPrefix", path}, {"status", 500}, {"times", 1}}, "UnknownError", {}},
        {"an answer that is not JSON", {{"kind", "notJson"}, {"pathPrefix", path}, {"times", 1}}, "UnknownError", {}},
        {"an answer cut short", {{"kind", "truncate"}, {"pathPrefix", path}, {"times", 1}}, "UnknownError", {}},
        {"an answer too late",
         {{"kind", "latency"}, {"pathPrefix", path}, {"latencyMs", 2500}, {"times", 1}},
         "RequestTimeout",
         {"--request-timeout", "1"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(shared->cloud->SetFaults(c.rule.dump()).Status, 200) << c.name;
        const std::vector<std::string>& extra = c.extra;
        const auto run = RunToolboxCommand(Localize(Lobby, extra), std::string(Password) + "\n");
        shared->cloud->ClearFaults();
        // One answer in error is enough for status 1, however many others came through.
        EXPECT_EQ(run.exitStatus, 1) << c.name << ": " << run.err;
        const std::vector<json> lines = JsonLines(run.out);
        ASSERT_FALSE(lines.empty()) << c.name << ": " << run.err;
        const json& summary = lines.back();
        ASSERT_EQ(summary["kind"], "summary") << c.name;
        int inError = 0;
        int usable = 0;
        // Splits the answers into those in error and the rest, skipping the summary line. NotFound
        // and WakingUp count as usable, since the service did reply.
        for (const json& line : lines) {
            if (line["kind"] != "answer") continue;
            if (line["status"] == "UnknownError" || line["status"] == "RequestTimeout") {
                ++inError;
            } else {
                ++usable;
            }
        }
        // Lower bounds only, because the number of answers that fit into the replay depends on how
        // long the failed request takes.
        EXPECT_GE(inError, 1) << c.name << ": " << run.out;
        EXPECT_GE(usable, 1) << c.name << ": the service answered the others\n" << run.out;
        EXPECT_EQ(summary["answersInError"], inError) << c.name;
        // Built from the counts above, for example "1 of 7 answers in error (". The statuses
        // follow in the brackets, so the name of the expected one is looked for separately.
        const std::string count =
            std::to_string(inError) + " of " + std::to_string(inError + usable) + " answers in error (";
        EXPECT_NE(run.err.find(count), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(std::string(c.status) + " "), std::string::npos) << c.name << ": " << run.err;
    }
}

// An answer whose extra information is not a JSON object is still an answer: it gets its line and
// its record, which keeps the text as it came.
TEST_F(LocalizeCommandTest, AnAnswerWithExtraInformationThatIsNoObjectIsKeptUnparsed) {
    const std::string path = std::string("/localize/") + Lobby;
    for (const char* extra : {"{", "not json", "[]"}) {
        const json answer = {{"status", "Found"},
                             {"timestamp", 1},
                             {"blocks",
                              {{{"blockId", "not-in-this-map"},
                                {"name", "elsewhere"},
                                {"pose", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}}}},
                             {"extraInfo", extra}};
        const json rule = {{"kind", "error"}, {"pathPrefix", path}, {"status", 200}, {"body", answer.dump()}};
        ASSERT_EQ(shared->cloud->SetFaults(rule.dump()).Status, 200) << extra;
        const std::filesystem::path results = shared->folder / (std::string("extra-") + std::to_string(extra[0]));
        const auto run = RunToolboxCommand(Localize(Lobby, {"--max-seconds", "0.8", "--results", results.string()}),
                                           std::string(Password) + "\n");
        shared->cloud->ClearFaults();
        EXPECT_EQ(run.exitStatus, 0) << extra << ": " << run.err;
        const std::vector<json> lines = JsonLines(run.out);
        ASSERT_FALSE(lines.empty()) << extra << ": " << run.err;
        const json& summary = lines.back();
        ASSERT_EQ(summary["kind"], "summary") << extra;
        int answerLines = 0;
        for (const json& line : lines) answerLines += line["kind"] == "answer" ? 1 : 0;
        EXPECT_GE(answerLines, 1) << extra;
        EXPECT_EQ(summary["answers"], answerLines) << extra << ": " << run.out;
        EXPECT_EQ(summary["answersNotHandled"], 0) << extra;
        int records = 0;
        for (const auto& entry : std::filesystem::directory_iterator(results)) {
            if (!entry.path().string().ends_with(".png.json")) continue;
            ++records;
            const json record = json::parse(std::ifstream(entry.path()));
            EXPECT_EQ(record["response"]["extraInfo"], extra) << entry.path();
        }
        EXPECT_EQ(records, answerLines) << extra;
    }
}

// A full disk, as the file size limit of the process makes it (writes fail with "File too large"):
// each record or picture that could not be written is counted, and the run exits 1.
TEST_F(LocalizeCommandTest, RecordsAndPicturesThatCannotBeWrittenAreCountedAndTheRunExitsOne) {
    struct Case {
        const char* name;
        const char* limitBlocks;  // of 512 bytes (or 1024, by the shell): a record takes about 2 KiB, a picture 300
        bool records;             // records are lost (and then no picture is even tried)
    };
    // One block is 512 or 1024 bytes, less than a record needs. 64 blocks are 32 or 64 KiB, enough
    // for a record but not for a picture.
    const Case cases[] = {{"no room for a record", "1", true}, {"room for records, not pictures", "64", false}};
    for (const Case& c : cases) {
        const std::filesystem::path results = shared->folder / (std::string("full-") + c.limitBlocks);
        // Ignoring XFSZ is what turns the limit into a failed write; by default the signal would
        // kill the process. Both the ignored signal and the limit survive exec, which replaces the
        // shell with the toolbox. The argument after the script becomes $0, the program to run,
        // and the ones appended below become "$@".
        std::vector<std::string> arguments{
            "-c", std::string("trap '' XFSZ; ulimit -f ") + c.limitBlocks + "; exec \"$0\" \"$@\"", VELA_TOOLBOX_EXE};
        for (const std::string& argument : Localize(Lobby, {"--max-seconds", "0.8", "--results", results.string()})) {
            arguments.push_back(argument);
        }
        const auto run = Tessel::Testing::RunCommand("/bin/sh", arguments, std::string(Password) + "\n");
        EXPECT_EQ(run.exitStatus, 1) << c.name << ": " << run.err;
        const std::vector<json> lines = JsonLines(run.out);
        ASSERT_GE(lines.size(), 2u) << c.name << ": " << run.err;
        const json& summary = lines.back();
        ASSERT_EQ(summary["kind"], "summary") << c.name;
        const int answers = summary["answers"].get<int>();
        // Each answer loses exactly one file: its record under the small limit, its picture under
        // the larger one. The other count stays 0, as no picture is tried once its record has
        // failed.
        EXPECT_EQ(summary["notWritten"]["records"], c.records ? answers : 0) << c.name;
        EXPECT_EQ(summary["notWritten"]["pictures"], c.records ? 0 : answers) << c.name;
        // For example "3 records not written", or "1 picture not written" in the singular.
        const std::string counted =
            std::to_string(answers) + (c.records ? " record" : " picture") + (answers == 1 ? "" : "s") + " not written";
        EXPECT_NE(run.err.find(counted), std::string::npos) << c.name << ": " << run.err;
        // Nothing half-written is left behind.
        for (const auto& entry : std::filesystem::directory_iterator(results)) {
            EXPECT_TRUE(entry.path().string().ends_with(".png.json")) << c.name << ": " << entry.path();
        }
    }
}

TEST_F(LocalizeCommandTest, ARecordingWhoseSidecarIsLostIsLocalizedWithoutSensorReadingsAndAWarning) {
    // As after a crash: the stream was recovered, its sidecar was never written.
    const std::filesystem::path crashed = shared->folder / "crashed.tfs";
    std::filesystem::copy_file(shared->stream, crashed, std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path sidecar = crashed.string() + ".json";
    std::filesystem::copy_file(shared->stream.string() + ".json", sidecar,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(sidecar);
    auto arguments = Localize(Lobby);
    // Only the recording is exchanged; the server and the account stay the shared ones.
    arguments[1] = crashed.string();
    const auto run = RunToolboxCommand(arguments, std::string(Password) + "\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string warning = "localize: warning: the sidecar " + sidecar.string() +
                                " is missing; the frames are sent without sensor readings";
    const std::size_t at = run.err.find(warning);
    EXPECT_NE(at, std::string::npos) << run.err;
    // Looks for a second copy of the warning, which would mean it is given per frame. If the first
    // search found nothing, npos + 1 wraps to 0 and this one just searches from the start again,
    // so only the check above fails.
    EXPECT_EQ(run.err.find(warning, at + 1), std::string::npos) << "said more than once: " << run.err;
    const json summary = JsonLines(run.out).back();
    ASSERT_EQ(summary["kind"], "summary");
    // The service locates the block in frames that carry no sensor readings (how many answers
    // arrive depends on the machine's load: the replay runs on the real clock).
    EXPECT_GE(summary["statuses"].value("Found", 0), 1) << run.out;
    EXPECT_EQ(summary["answersInError"], 0) << summary.dump();
}

TEST_F(LocalizeCommandTest, AnUnreadableSidecarExitsWithOneBeforeSigningIn) {
    const std::filesystem::path broken = shared->folder / "broken.tfs";
    std::filesystem::copy_file(shared->stream, broken, std::filesystem::copy_options::overwrite_existing);
    // JSON that breaks off before the value: the sidecar exists but can't be parsed, which is an
    // error and not the warning given when there is none.
    std::ofstream(broken.string() + ".json") << "{\"name\": ";
    auto arguments = Localize(Lobby);
    arguments[1] = broken.string();
    const auto run = RunToolboxCommand(arguments, std::string(Password) + "\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("not a readable sidecar"), std::string::npos) << run.err;
    // Shows the order of the steps: the input is checked before any sign-in, so a bad file costs
    // no request to the server.
    EXPECT_EQ(run.err.find("signed in"), std::string::npos) << run.err;
}

TEST_F(LocalizeCommandTest, AFileThatIsNoRecordingExitsWithOneBeforeSigningIn) {
    const std::filesystem::path bad = shared->folder / "bad.tfs";
    // The name has the right extension but the content isn't a recording, so the refusal has to
    // come from reading the file.
    std::ofstream(bad) << "not a recording";
    auto arguments = Localize(Lobby);
    arguments[1] = bad.string();
    const auto run = RunToolboxCommand(arguments, std::string(Password) + "\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("not a readable frame-stream recording"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("signed in"), std::string::npos) << run.err;
}

}  // namespace
