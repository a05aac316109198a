// The AR validation scene as a map builder meets it, end to end and headless: vela-toolbox driven by
// --ui-script against vela-localcloud from the menu through sign-in and the choice of a service and an
// annotation set into "ValidationToolAR", on the live synthetic walk. The world is the sample world
// with the tag map of the walk's block and the room document on its first annotation set; the
// document's download is held back 1.5 s so its loading shows.
#include "ar/Pose.h"
#include "ar/synth/SyntheticCameraPath.h"
#include "ar/synth/SyntheticFrameSource.h"
#include "ar/synth/SyntheticRecording.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/render/Texture2D.h"
#include "localize/data/ResolveData.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "support/CommandRun.h"
#include "support/LocalCloudProcess.h"
#include "support/PictureFile.h"
#include "support/RecordFixtures.h"
#include "support/TimeScale.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

using nlohmann::json;
using Tessel::Testing::RunToolboxCommand;
namespace fs = std::filesystem;

constexpr const char* Lobby = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
constexpr const char* Atrium = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01";
constexpr const char* Status = "Canvas/TopPanel/StatusBackground/Text";

// The run's steps: the menu, sign-in, the service and "Lobby main", on site, then in the AR scene
// the loading of the annotations, localization on with saving, and the first Found.
const char* Steps = R"steps({"click": "Canvas/Buttons/ValidationButton"}
{"waitActive": "Canvas/ValidationTool/LoginView/Username"}
{"type": "demo", "into": "Canvas/ValidationTool/LoginView/Username"}
{"type": {"env": "VELA_PASSWORD"}, "into": "Canvas/ValidationTool/LoginView/Password"}
{"click": "Canvas/ValidationTool/LoginView/Button"}
{"waitActive": "Canvas/ValidationTool/AnnotationSelectionView", "timeout": 20}
{"click": "Canvas/ValidationTool/ProfileView/CloseButton"}
{"waitText": "Canvas/ValidationTool/AnnotationSelectionView/CLSButton/Text", "equals": "Lobby", "timeout": 20}
{"waitText": "*", "equals": "Lobby main", "timeout": 20}
{"click": "Canvas/ValidationTool/AnnotationSelectionView/AnnotationListScrollView/Content/AnnotationList/Lobby main"}
{"click": "Canvas/ValidationTool/SelectionTipView/Box/Yes"}
{"waitScene": "ValidationToolAR"}
{"waitText": "Canvas/TopPanel/StatusBackground/Text", "contains": "Anno (Loading...)"}
{"waitText": "Canvas/TopPanel/StatusBackground/Text", "contains": "Anno (Ready)", "timeout": 20}
{"click": "LocalizeToolbar/Toggles/SaveToggle"}
{"click": "LocalizeToolbar/Toggles/ResolveToggle"}
{"waitText": "Canvas/TopPanel/StatusBackground/Text", "contains": "Loc (ON)"}
{"waitText": "LocalizeToolbar/StatusPanel/StatusLB", "contains": "Status: Found", "timeout": 30}
{"wait": {"seconds": 1.5}, "timeout": WALK_LIMIT}
{"waitText": "LocalizeToolbar/StatusPanel/StatusLB", "contains": "[DONE]", "timeout": 20}
{"dump": "DUMP"}
)steps";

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
        const fs::path world = *folder / "world";
        fs::copy(Tessel::Vela::Testing::LocalCloudProcess::SampleWorld(), world, fs::copy_options::recursive);
        json sets = json::parse(std::ifstream(world / "annotations.json"));
        ASSERT_EQ(sets[0]["name"], "Lobby main");
        sets[0]["document"] = "documents/room-v05.json";
        std::ofstream(world / "annotations.json") << sets.dump(2);
        // The walk's block gets the tag map of the walk's walls.
        const auto synth =
            RunToolboxCommand({"tfs", "synth", "--out", (*folder / "tags.tfs").string(), "--seconds", "0.2", "--fps",
                               "5", "--size", "64x48", "--world", world.string(), "--app-id", Lobby});
        ASSERT_EQ(synth.exitStatus, 0) << synth.err;
        std::ofstream(*folder / "faults.json")
            << R"({"kind": "latency", "host": "download.vela.example", "pathPrefix": "/arannotations/", "latencyMs": 1500})";
        Tessel::Vela::Testing::LocalCloudProcess::Options options;
        options.World = world;
        options.ExtraArguments = {"--faults", (*folder / "faults.json").string()};
        Tessel::Vela::Testing::LocalCloudProcess cloud(options);
        const fs::path network = *folder / "network.json";
        std::ofstream(network) << json{{"caFile", cloud.CaPath().string()}, {"connectTo", {cloud.ConnectTo()}}}.dump();

        std::string steps = Steps;
        steps.replace(steps.find("DUMP"), 4, (*folder / "dump.json").string());
        // Frame time: the live walk's CPU renderer draws every frame, slowly in the unoptimised build.
        steps.replace(steps.find("WALK_LIMIT"), 10, std::to_string(Tessel::Testing::WallClockLimit(10)));
        std::ofstream(*folder / "steps.jsonl") << steps;
        ::setenv("VELA_PASSWORD", "vela-demo", 1);
        run = new Tessel::Testing::CommandOutcome(
            RunToolboxCommand({"--headless", "--frame-source", "synthetic", "--network", network.string(), "--data-dir",
                               (*folder / "data").string(), "--ui-script", (*folder / "steps.jsonl").string()},
                              {}, std::chrono::seconds(static_cast<int>(Tessel::Testing::WallClockLimit(120)))));
        ::unsetenv("VELA_PASSWORD");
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
        dump = json::parse(std::ifstream(*folder / "dump.json"));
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
    std::string StatusText() const {
        for (const json& object : dump["objects"]) {
            if (object["path"] == Status) return object["controls"][0]["text"];
        }
        return {};
    }

    static Tessel::Testing::TemporaryFolder* folder;
    static Tessel::Testing::CommandOutcome* run;
    json dump;
};

Tessel::Testing::TemporaryFolder* ValidationArSceneTest::folder = nullptr;
Tessel::Testing::CommandOutcome* ValidationArSceneTest::run = nullptr;

TEST_F(ValidationArSceneTest, TheStatusLineShowsTheWalkTrackingLocalizingWithTheAnnotationsReady) {
    EXPECT_EQ(dump["scene"], "ValidationToolAR");
    EXPECT_NE(StatusText().find("\nSynthetic (Tracking) | Loc (ON) | Anno (Ready)"), std::string::npos) << StatusText();
    // Loading showed first (the step waiting for it is in the script and the run passed).
    EXPECT_NE(run->err.find("contains \"Anno (Loading...)\""), std::string::npos);
}

TEST_F(ValidationArSceneTest, PlacedAnnotationsLieOnTheDocumentsPosesInTheLocalizedMap) {
    const std::string rootPath = "ARSession/VelaTrackerFrameFilter/MapHolder/BlockRoot";
    const auto roots = Objects(rootPath);
    ASSERT_TRUE(roots.contains(""));
    const Placed root = roots.at("");
    // The map sits near where the walk's ground truth puts it (the server saw only the pictures; at
    // 270 x 480 a tag is a few dozen pixels, so a single answer is good to some centimetres).
    const Tessel::AR::Synth::SyntheticCameraPath path;
    const Tessel::AR::Pose truth = Tessel::AR::Synth::SyntheticRecording::MapFromTracking(path).Inverse();
    EXPECT_LT(glm::distance(root.position, truth.position), 0.10f);
    EXPECT_LT(Degrees(root.rotation, truth.rotation), 2.0f);

    const json document = json::parse(std::ifstream(*folder / "world" / "documents" / "room-v05.json"));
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

}  // namespace
