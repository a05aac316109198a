// The AR validation scene as a map builder meets it, end to end and headless: vela-toolbox driven by
// --ui-script against vela-localcloud on the sample world as it is shipped (no preparation step), with
// the demo's own steps (data/ui-scripts/validation-flow.jsonl: from the menu through sign-in and the
// choice of "Lobby main" into "ValidationToolAR"; then validation-ar.jsonl: localization resumed until
// the first Found answer), on the live synthetic walk. On the way the test switches saving and
// "RecordToggle" on while localization is still paused, and pauses localization again at the end,
// which stops the recording. The document's download is held back 1.5 s so its loading shows.
#include "ar/frames/Pose.h"
#include "ar/synth/SyntheticCameraPath.h"
#include "ar/synth/SyntheticFrameSource.h"
#include "ar/synth/SyntheticRecording.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "framestream/record/FrameData.h"
#include "localize/data/ResolveData.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "support/CommandRun.h"
#include "support/LocalCloudProcess.h"
#include "support/PictureFile.h"
#include "support/RecordFixtures.h"
#include "support/TimeScale.h"
#include "validation/MapValidationStatusLine.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

namespace {

using nlohmann::json;
using Tessel::Testing::RunToolboxCommand;
namespace fs = std::filesystem;

constexpr const char* Lobby = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
constexpr const char* Atrium = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01";
constexpr const char* Status = "Canvas/TopPanel/StatusBackground/Text";

constexpr const char* Guide = "Canvas/TopPanel/StatusBackground/Guide";
constexpr const char* Recording = "Canvas/TopPanel/RecordingStatus/RecordingStatusPanel/RecordingStatusText";

std::string ReadLines(const fs::path& path) {
    std::ifstream in(path);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

// Between the demo's flow and its AR step: the loading shows, localization waits paused, saving and
// recording are switched on (the recording waits for localization).
const char* BeforeResuming =
    R"steps({"waitText": "Canvas/TopPanel/StatusBackground/Text", "contains": "Anno (Loading...)"}
{"waitText": "Canvas/TopPanel/StatusBackground/Guide", "contains": "定位已暂停"}
{"click": "LocalizeToolbar/Toggles/SaveToggle"}
{"click": "LocalizeToolbar/Toggles/RecordToggle"}
{"waitText": "RECORDING", "contains": "恢复定位时开始录制"}
{"dump": "BEFORE"}
)steps";

// After the demo's AR step (the first Found answer): the recording runs, answers are saved, and
// switching "RecordToggle" off says that the recording ends when localization pauses, and pausing it
// stops the recording, whose file stays described on screen.
const char* AfterFound = R"steps({"waitText": "RECORDING", "contains": "● 录制中"}
{"wait": {"seconds": 1.5}, "timeout": WALK_LIMIT}
{"waitText": "LocalizeToolbar/StatusPanel/StatusLB", "contains": "[DONE]", "timeout": 20}
{"dump": "DURING"}
{"click": "LocalizeToolbar/Toggles/RecordToggle"}
{"waitText": "RECORDING", "contains": "暂停定位时停止本段录制"}
{"waitText": "RECORDING", "contains": "● 录制中"}
{"click": "LocalizeToolbar/Toggles/ResolveToggle"}
{"waitText": "RECORDING", "contains": "已保存", "timeout": 20}
{"dump": "DUMP"}
)steps";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

struct Placed {
    glm::vec3 position;
    glm::quat rotation;
};

glm::vec3 Vec(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()}; }
glm::quat Quat(const json& a) { return {a[3].get<float>(), a[0].get<float>(), a[1].get<float>(), a[2].get<float>()}; }
float Degrees(const glm::quat& a, const glm::quat& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))))));
}

class ValidationArSceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new Tessel::Testing::TemporaryFolder();
        started = fs::file_time_type::clock::now();
        std::ofstream(*folder / "faults.json")
            << R"({"kind": "latency", "host": "download.vela.example", "pathPrefix": "/arannotations/", "latencyMs": 1500})";
        Tessel::Vela::Testing::LocalCloudProcess::Options options;  // the sample world as shipped
        options.ExtraArguments = {"--faults", (*folder / "faults.json").string()};
        Tessel::Vela::Testing::LocalCloudProcess cloud(options);
        const fs::path network = *folder / "network.json";
        std::ofstream(network) << json{{"caFile", cloud.CaPath().string()}, {"connectTo", {cloud.ConnectTo()}}}.dump();

        const fs::path scripts = fs::path(VELA_SOURCE_DIR) / "data" / "ui-scripts";
        std::string steps = ReadLines(scripts / "validation-flow.jsonl") + BeforeResuming +
                            ReadLines(scripts / "validation-ar.jsonl") + AfterFound;
        ReplaceAll(steps, "RECORDING", Recording);
        for (const char* name : {"BEFORE", "DURING", "DUMP"}) {
            ReplaceAll(steps, std::string("\"") + name + "\"",
                       "\"" + (*folder / (std::string(name) + ".json")).string() + "\"");
        }
        // Frame time: the live walk's CPU renderer draws every frame, slowly in the unoptimised build.
        ReplaceAll(steps, "WALK_LIMIT", std::to_string(Tessel::Testing::WallClockLimit(10)));
        std::ofstream(*folder / "steps.jsonl") << steps;
        ::setenv("VELA_DEMO_USER", "demo", 1);
        ::setenv("VELA_DEMO_PASSWORD", "vela-demo", 1);
        run = new Tessel::Testing::CommandOutcome(
            RunToolboxCommand({"--headless", "--frame-source", "synthetic", "--network", network.string(), "--data-dir",
                               (*folder / "data").string(), "--ui-script", (*folder / "steps.jsonl").string()},
                              {}, std::chrono::seconds(static_cast<int>(Tessel::Testing::WallClockLimit(120)))));
        ::unsetenv("VELA_DEMO_USER");
        ::unsetenv("VELA_DEMO_PASSWORD");
    }
    static void TearDownTestSuite() {
        delete run;
        delete folder;
        run = nullptr;
        folder = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(run, nullptr);
        ASSERT_EQ(run->exitStatus, 0) << run->err;
        dump = json::parse(std::ifstream(*folder / "DUMP.json"));
    }
    static json Dump(const char* name) { return json::parse(std::ifstream(*folder / (std::string(name) + ".json"))); }
    static std::string TextOf(const json& in, const std::string& path) {
        for (const json& object : in["objects"]) {
            if (object["path"] == path && !object["controls"].empty()) return object["controls"][0].value("text", "");
        }
        return {};
    }

    // World poses of the dumped objects below the block root whose paths end in `/<name>`.
    std::map<std::string, Placed> Objects(const std::string& under) const {
        std::map<std::string, Placed> found;
        for (const json& object : dump["objects"]) {
            const std::string path = object["path"];
            if (path.rfind(under, 0) != 0 || !object.contains("position")) continue;
            found[path.substr(under.size())] = {Vec(object["position"]), Quat(object["rotation"])};
        }
        return found;
    }
    std::string StatusText() const { return TextOf(dump, Status); }

    static Tessel::Testing::TemporaryFolder* folder;
    static Tessel::Testing::CommandOutcome* run;
    static fs::file_time_type started;
    json dump;
};

Tessel::Testing::TemporaryFolder* ValidationArSceneTest::folder = nullptr;
Tessel::Testing::CommandOutcome* ValidationArSceneTest::run = nullptr;
fs::file_time_type ValidationArSceneTest::started;

TEST_F(ValidationArSceneTest, TheStatusLineShowsTheWalkTrackingLocalizingWithTheAnnotationsReady) {
    EXPECT_EQ(dump["scene"], "ValidationToolAR");
    const std::string localizing = TextOf(Dump("DURING"), Status);
    EXPECT_NE(localizing.find("\nSynthetic (Tracking) | Loc (ON) | Anno (Ready)"), std::string::npos) << localizing;
    // Paused again at the end.
    EXPECT_NE(StatusText().find("\nSynthetic (Tracking) | Loc (OFF) | Anno (Ready)"), std::string::npos)
        << StatusText();
    // Loading showed first (the step waiting for it is in the script and the run passed).
    EXPECT_NE(run->err.find("contains \"Anno (Loading...)\""), std::string::npos);
}

TEST_F(ValidationArSceneTest, PlacedAnnotationsLieOnTheDocumentsPosesInTheLocalizedMap) {
    const std::string rootPath = "ARSession/VelaTrackerFrameFilter/MapHolder/BlockRoot";
    const auto roots = Objects(rootPath);
    ASSERT_TRUE(roots.contains(""));
    const Placed root = roots.at("");
    // Where each saved Found answer puts the map: the tracking pose of the frame that was sent (the
    // same walk renders it again from the record's timestamp) times the block's pose in the answer,
    // with the block kept where it lies in the root.
    const auto blocks = Objects(rootPath + "/");
    ASSERT_TRUE(blocks.contains(Atrium));
    const glm::mat4 blockInRoot = glm::inverse(Tessel::AR::Pose{root.position, root.rotation}.Matrix()) *
                                  Tessel::AR::Pose{blocks.at(Atrium).position, blocks.at(Atrium).rotation}.Matrix();
    Tessel::Engine::EngineScope engine;
    auto& walk = *Tessel::Engine::GameObject::Create("Walk")->AddComponent<Tessel::AR::Synth::SyntheticFrameSource>();
    const Tessel::AR::Synth::SyntheticCameraPath path;
    const Tessel::AR::Pose truth = Tessel::AR::Synth::SyntheticRecording::MapFromTracking(path).Inverse();
    std::size_t found = 0;
    for (const auto& entry : fs::recursive_directory_iterator(*folder / "data" / "VelaStudio" / "ResolveData")) {
        if (!entry.path().string().ends_with(".png.json")) continue;
        SCOPED_TRACE(entry.path().string());
        const auto record = Tessel::Vela::Validation::Data::FromRecordJson<Tessel::Vela::Validation::Data::ResolveData>(
            Tessel::Testing::ReadWholeFile(entry.path()));
        if (!record.frameInput || !record.response ||
            record.response->status != Tessel::AR::VelaTrackerLocalizationStatus::Found) {
            continue;
        }
        ++found;
        const auto located = std::find_if(record.response->instances.begin(), record.response->instances.end(),
                                          [](const auto& instance) { return instance.blockId == Atrium; });
        ASSERT_NE(located, record.response->instances.end());
        const auto index = static_cast<std::int64_t>(
            std::lround((record.frameInput->timestamp - walk.Options.startTimestamp) * walk.Options.framesPerSecond));
        const glm::mat4 answered = walk.RenderFrame(index)->cameraPose.Matrix() * glm::make_mat4(located->pose.data()) *
                                   glm::inverse(blockInRoot);
        const glm::vec3 position(answered[3]);
        const glm::quat rotation = glm::quat_cast(glm::mat3(answered));
        // The answer puts the map near where the walk's ground truth has it (the server saw only the
        // pictures), within the spread the localizer gives for it: at 270 x 480 a tag is a few dozen
        // pixels, and a frame that sees two far tags is good to a dozen centimetres, three near ones to
        // a few.
        const json extra = json::parse(record.response->extraInfo);
        ASSERT_TRUE(extra.contains("locSigmaCm")) << record.response->extraInfo;
        const double sigmaMetres = extra["locSigmaCm"].get<double>() / 100.0;
        EXPECT_LT(glm::distance(position, truth.position), 0.01 + 3.0 * sigmaMetres)
            << extra["locTags"] << " tags, " << extra["locCorners"] << " corners";
        EXPECT_LT(Degrees(rotation, truth.rotation), 3.0f);
    }
    ASSERT_GT(found, 0u);
    // The map itself glides towards the newest answer, which may have come after the last saved one
    // (a request in flight when localization was paused): it stays within what the localizer answers
    // at all (a spread of 20 cm at most, so three times that).
    EXPECT_LT(glm::distance(root.position, truth.position), 0.01f + 3.0f * 0.20f);
    EXPECT_LT(Degrees(root.rotation, truth.rotation), 3.0f);

    const json document = json::parse(
        std::ifstream(Tessel::Vela::Testing::LocalCloudProcess::SampleWorld() / "documents" / "room-v05.json"));
    const auto placed = Objects(rootPath + "/" + Atrium + "/");
    std::size_t nodes = 0;
    for (const json& annotation : document["annotations"]) {
        if (annotation["type"] != "node") continue;
        ++nodes;
        const std::string name = annotation["properties"]["name"];
        ASSERT_TRUE(placed.contains(name)) << name;
        const json& t = annotation["transform"];
        // Right-handed document, left-handed scene: z flips.
        const glm::vec3 local{t["position"]["x"].get<float>(), t["position"]["y"].get<float>(),
                              -t["position"]["z"].get<float>()};
        glm::quat turn(1, 0, 0, 0);
        if (t.contains("rotation")) {
            const json& r = t["rotation"];
            turn = glm::quat(r["w"].get<float>(), -r["x"].get<float>(), -r["y"].get<float>(), r["z"].get<float>());
        }
        const glm::vec3 expected = root.position + root.rotation * local;
        EXPECT_LT(glm::distance(placed.at(name).position, expected), 0.01f) << name;
        EXPECT_LT(Degrees(placed.at(name).rotation, root.rotation * turn), 0.1f) << name;
    }
    EXPECT_EQ(nodes, 9u);
    // The label rule and the bare navigation nodes.
    EXPECT_TRUE(placed.contains("服务台 Reception/NamePanel/Text"));
    EXPECT_TRUE(placed.contains("服务台 Reception/Axis"));
    EXPECT_FALSE(placed.contains("Pillar_(1, 2)/NamePanel"));
    EXPECT_TRUE(placed.contains("Pillar_(1, 2)/Axis"));
    EXPECT_TRUE(placed.contains("出口 Exit/NamePanel"));
    EXPECT_FALSE(placed.contains("Nav 1/NamePanel"));
    EXPECT_FALSE(placed.contains("Nav 1/Axis"));
    // Routes start at their first node.
    std::size_t routes = 0;
    for (const json& object : dump["objects"]) {
        const std::string p = object["path"];
        if (p == rootPath + "/DirectedRoute" || p == rootPath + "/UnDirectedRoute") ++routes;
    }
    EXPECT_EQ(routes, 3u);
}

TEST_F(ValidationArSceneTest, EverySavedAnswerIsARecordThatReadsBackBesideThePictureThatWasSent) {
    std::vector<fs::path> records;
    for (const auto& entry : fs::recursive_directory_iterator(*folder / "data" / "VelaStudio" / "ResolveData")) {
        if (entry.path().string().ends_with(".png.json")) records.push_back(entry.path());
    }
    ASSERT_FALSE(records.empty());
    // The same walk, to render the frame that was sent.
    Tessel::Engine::EngineScope engine;
    auto& walk = *Tessel::Engine::GameObject::Create("Walk")->AddComponent<Tessel::AR::Synth::SyntheticFrameSource>();
    std::size_t found = 0;
    std::size_t compared = 0;
    for (const fs::path& file : records) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const auto record =
            Tessel::Vela::Validation::Data::FromRecordJson<Tessel::Vela::Validation::Data::ResolveData>(text);
        ASSERT_TRUE(record.frameInput.has_value());
        ASSERT_TRUE(record.response.has_value());
        found += record.response->status == Tessel::AR::VelaTrackerLocalizationStatus::Found ? 1 : 0;
        fs::path picture = file;
        picture.replace_extension();  // "x.png.json" -> "x.png"
        if (!fs::exists(picture)) {
            // The picture is written on the worker; only the newest may still be on its way at exit.
            EXPECT_EQ(file, *std::max_element(records.begin(), records.end()));
            continue;
        }
        Tessel::Engine::Texture2D png(1, 1);
        std::string error;
        ASSERT_TRUE(Tessel::Testing::ReadPictureFile(picture, png, error)) << error;
        const auto& frame = *record.frameInput;
        const int rotation = frame.rotation.OnSome() ? frame.rotation.Value() : 0;
        ASSERT_EQ(rotation, 0);  // the desktop's upright walk needs no turn (turned pictures: LocalizeToolbarTest)
        const auto index = static_cast<std::int64_t>(
            std::lround((frame.timestamp - walk.Options.startTimestamp) * walk.Options.framesPerSecond));
        const auto sent = walk.RenderFrame(index);
        ASSERT_EQ(png.width(), sent->image->width());
        ASSERT_EQ(png.height(), sent->image->height());
        const auto rgb = sent->image->Rgb();
        long difference = 0;
        for (int y = 0; y < png.height(); ++y) {
            for (int x = 0; x < png.width(); ++x) {
                const auto c = png.GetPixel32(x, png.height() - 1 - y);  // the picture's rows are bottom first
                const std::size_t at = (static_cast<std::size_t>(y) * png.width() + x) * 3;
                difference += std::abs(c.r - rgb[at]) + std::abs(c.g - rgb[at + 1]) + std::abs(c.b - rgb[at + 2]);
            }
        }
        EXPECT_LT(static_cast<double>(difference) / (png.width() * png.height() * 3), 1.0);
        ++compared;
    }
    EXPECT_GT(found, 0u);
    EXPECT_GT(compared, 0u);
}

// Localization starts paused and the screen says what to press; the recording waits for it.
TEST_F(ValidationArSceneTest, BeforeResumingTheScreenSaysLocalizationIsPausedAndTheRecordingWaitsForIt) {
    const json before = Dump("BEFORE");
    EXPECT_NE(TextOf(before, Guide).find(Tessel::Vela::Validation::PausedGuide), std::string::npos)
        << TextOf(before, Guide);
    EXPECT_NE(TextOf(before, Status).find("| Loc (OFF) |"), std::string::npos) << TextOf(before, Status);
    EXPECT_NE(TextOf(before, Recording).find("恢复定位时开始录制"), std::string::npos) << TextOf(before, Recording);
}

// After the first Found answer the guide counts the placed annotations and no longer calls them
// unlocated; the recording mark shows the clock and the file.
TEST_F(ValidationArSceneTest, WhileRecordingAfterTheFirstFoundTheMarkShowsTheClockAndTheFile) {
    const json during = Dump("DURING");
    const std::string guide = TextOf(during, Guide);
    EXPECT_NE(guide.find("已定位"), std::string::npos) << guide;
    EXPECT_NE(guide.find("已放置 9 个标注、3 条路线"), std::string::npos) << guide;
    EXPECT_EQ(guide.find(Tessel::Vela::Validation::UnlocatedNote), std::string::npos) << guide;
    const std::string mark = TextOf(during, Recording);
    // The clock runs on the headless loop's simulated time: how far it got is not the point.
    EXPECT_TRUE(std::regex_match(mark, std::regex(R"(● 录制中 [0-9]{2,}:[0-5][0-9]  [0-9_.-]+\.tfs)"))) << mark;
}

// "RecordToggle" on, localization resumed, then paused: the stream and its sidecar lie in the day's
// folder under VelaStudio/FrameStream of the data folder, and nothing was written at the root.
TEST_F(ValidationArSceneTest, TheRecordingGoesWithItsSidecarIntoTheDataFoldersFrameStreamFolder) {
    std::vector<fs::path> streams;
    for (const auto& entry : fs::recursive_directory_iterator(*folder / "data")) {
        if (entry.path().extension() == ".tfs") streams.push_back(entry.path());
    }
    ASSERT_EQ(streams.size(), 1u);
    const fs::path stream = streams.front();
    EXPECT_EQ(stream.parent_path().parent_path(), *folder / "data" / "VelaStudio" / "FrameStream");
    const fs::path sidecar = stream.string() + ".json";
    ASSERT_TRUE(fs::exists(sidecar));
    const auto frames = Tessel::Vela::Validation::Data::FromRecordJson<Tessel::Vela::Validation::Data::FrameData>(
        Tessel::Testing::ReadWholeFile(sidecar));
    EXPECT_GE(frames.deviceInput.size(), 5u);
    EXPECT_EQ(frames.device->vioDevice, "Synthetic");
    // The stopped recording stays described: its path, its length in seconds and its frames.
    const std::string described = TextOf(dump, Recording);
    EXPECT_NE(described.find("已保存 " + stream.string()), std::string::npos) << described;
    EXPECT_NE(described.find(" s · " + std::to_string(frames.deviceInput.size()) + " 帧"), std::string::npos)
        << described;
    // No stream or sidecar of this run outside the data folder (the root was where a recording without
    // its folder went).
    for (const auto& entry : fs::directory_iterator("/")) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".tfs") || name.ends_with(".tfs.json")) {
            std::error_code error;
            EXPECT_LT(fs::last_write_time(entry.path(), error), started) << entry.path();
        }
    }
}

}  // namespace
