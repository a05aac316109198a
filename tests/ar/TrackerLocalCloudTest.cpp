// The Vela tracker against vela-localcloud: a synthetic recording played back localizes and places the
// block root at the recording's ground truth; every status of the service reaches LocalizationUpdateRaw.
//
// The world is the sample world plus what the synthetic generator contributes (an alignment file for
// the recording, docs/localization-exchange.md) and per-service localization settings that make each
// refusal reachable: "Lobby" localizes freely, "Test bench" wakes up and wants a minute between requests,
// "Legacy hall" sits in a group of 2 requests per second, and requests to "Garage" are delayed past the
// tracker's time-out.
#include "TrackerFixture.h"

#include "ar/recording/FramePlayer.h"
#include "ar/synth/SyntheticRecording.h"
#include "ar/tracker/LocalizationAlignmentFile.h"
#include "base/HttpClient.h"
#include "base/HttpRequest.h"
#include "framestream/record/SyntheticFrameStream.h"
#include "mapscene/AnnotationNode.h"
#include "support/LocalCloudProcess.h"
#include "support/StepUntil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

using Tessel::Testing::StepUntil;

namespace Tessel::AR {
namespace {

using nlohmann::json;
using Testing::MakeFrame;

// Runs the tracker against a real vela-localcloud process and checks the statuses and poses that
// come back. One CloudWorld serves the whole suite: it writes a synthetic recording, edits a copy
// of the sample world, starts the server, points the HTTP client at it and probes whether it
// answers localization. Each test then builds a session whose tracker appends a copy of each raw
// answer to raws, and steps the frame loop in real time until its condition holds or a deadline
// passes. Service addresses are read from the world, so it must be built before a tracker is
// configured.
constexpr const char* Lobby = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
constexpr const char* Garage = "8a2d5e71-4c3b-4f09-b6e1-2f7a9d0c3e52";
constexpr const char* LegacyHall = "c41e9b03-7d2a-4e58-a9f6-0b3c5d7e9f14";
constexpr const char* TestBench = "5e0f3a8c-1b6d-4a27-8c94-d3e2f1a0b9c8";
constexpr const char* BlockId = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01";
constexpr const char* ApiKey = "demo-key-7f3a9c0e";
constexpr const char* ApiSecret = "demo-secret-2b8e41d6a0f3";

json ReadJson(const std::filesystem::path& path) { return json::parse(std::ifstream(path)); }
void WriteJson(const std::filesystem::path& path, const json& value) { std::ofstream(path) << value.dump(2); }

// The recording, the world with its alignment, and the running server, shared by the suite.
struct CloudWorld {
    // Declared before cloud and therefore destroyed after it: the files the server was started on
    // outlive the server object.
    Testing::TestFolder folder;
    std::filesystem::path stream;
    Pose mapFromTracking;
    std::unique_ptr<Vela::Testing::LocalCloudProcess> cloud;
    std::map<std::string, std::string> serverAddress;  // by service uuid
    // Stays false until the probe at the end of the constructor gets a real answer; SetUp fails
    // each test while it is false.
    bool servesLocalization = false;

    CloudWorld() {
        Synth::SyntheticOptions options;
        options.width = 160;
        options.height = 120;
        options.seconds = 3.0;
        options.renderThreads = 2;
        stream = folder / "walk.tfs";
        const Synth::SyntheticResult recording = Vela::Validation::Data::SyntheticFrameStream::Write(stream, options);
        // Taken from a default camera path, as the options above name no other. A recording made
        // along another path needs that same path here, or the ground truth no longer fits it.
        mapFromTracking = Synth::SyntheticRecording::MapFromTracking(Synth::SyntheticCameraPath{});

        const std::filesystem::path world = folder / "world";
        // The server gets a copy because services.json is rewritten and an alignment file is added
        // below; the sample world itself stays as it is.
        std::filesystem::copy(Vela::Testing::LocalCloudProcess::SampleWorld(), world,
                              std::filesystem::copy_options::recursive);
        json services = ReadJson(world / "services.json");
        for (json& service : services) {
            const std::string uuid = service["uuid"];
            serverAddress[uuid] = service["appUrl"];
            // With one wake-up request and a 60000 ms interval, the first request is answered as
            // waking up and an immediate second one as too early. The other services get 0 for
            // both, so neither refusal gets in the way of their tests.
            if (uuid == TestBench) {
                service["wakeUpRequests"] = 1;
                service["minRequestIntervalMs"] = 60000;
            } else {
                service["wakeUpRequests"] = 0;
                service["minRequestIntervalMs"] = 0;
            }
        }
        WriteJson(world / "services.json", services);
        // What the recording's maker contributes to the world: the alignment file.
        LocalizationAlignment alignment;
        alignment.appId = Lobby;
        alignment.recording = "walk.tfs";
        alignment.mapFromTracking = mapFromTracking;
        // The block sits at the map's origin without rotation, so the pose expected of the block
        // root in the tracking world is just the inverse of mapFromTracking.
        alignment.blocks = {{BlockId, "Lobby", Pose{}}};
        for (const SensorReadings& readings : recording.readings)
            alignment.frameTimestamps.push_back(readings.frameTimestamp);
        LocalizationAlignmentFile::Write(world, "walk.json", alignment);
        // The path prefix confines the 4000 ms delay to Garage, so the other services answer at
        // their usual speed.
        WriteJson(
            folder / "faults.json",
            json::array(
                {{{"kind", "latency"}, {"pathPrefix", std::string("/localize/") + Garage}, {"latencyMs", 4000}}}));

        Vela::Testing::LocalCloudProcess::Options cloudOptions;
        cloudOptions.World = world;
        // The exchange is under test here, not the localizer: the server answers from the alignment.
        cloudOptions.ExtraArguments = {"--faults", (folder / "faults.json").string(), "--localize-from-alignments"};
        // Started after the services, alignment and fault files are written, so the server finds
        // them complete.
        cloud = std::make_unique<Vela::Testing::LocalCloudProcess>(cloudOptions);
        Engine::HttpClientSettings settings;
        settings.caFile = cloud->CaPath().string();
        settings.connectTo = {cloud->ConnectTo()};
        // Configure is static and acts on the client as a whole: the settings reach the trackers'
        // requests as well as the probe below, and TearDownTestSuite has to undo them.
        Engine::HttpClient::Configure(settings);

        // A server that does not serve the exchange answers its path with 404: say so once, plainly.
        auto probe = Engine::HttpRequest::Create(Engine::HttpMethod::Post,
                                                 LocalizationExchange::EndpointOf(serverAddress[Lobby]).Value());
        // An empty JSON object is no valid localization form, and need not be: a refusal with
        // another code than 404 still shows that the path is served.
        probe->SetBody("{}", "application/json");
        probe->Send();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // No frame loop runs yet, so the probe is polled with short sleeps, for 10 s at most.
        while (!probe->isDone() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A response code of 0 is treated as no HTTP answer at all, so a probe that ended without
        // reaching the server does not count as served.
        servesLocalization = probe->isDone() && probe->responseCode() != 404 && probe->responseCode() != 0;
    }
};

class TrackerLocalCloudTest : public Testing::SessionTest {
protected:
    static void SetUpTestSuite() { world = new CloudWorld(); }
    // The world goes first, and with it the server; then the client returns to default settings,
    // so that later suites in the same process do not inherit this CA file and connection
    // override.
    static void TearDownTestSuite() {
        delete world;
        world = nullptr;
        Engine::HttpClient::Configure({});
    }
    // A fatal failure in SetUp keeps the test body from running, so a server without the exchange
    // is reported at once instead of after each test's deadline.
    void SetUp() override {
        ASSERT_TRUE(world->servesLocalization) << "vela-localcloud does not answer the localization exchange";
    }

    // The service uuid doubles as the app id. An unknown uuid throws from at() rather than giving
    // an empty address.
    static VelaLocalizationServiceConfig ServiceOf(const std::string& uuid, const std::string& secret = ApiSecret) {
        return {world->serverAddress.at(uuid), ApiKey, secret, uuid};
    }

    // Needs a session made beforehand, as the tracker is added as its child. The minimum interval
    // of 0 switches off the tracker's own pacing, so requests follow each other fast enough to
    // meet the server's interval and rate limits.
    VelaTrackerFrameFilter* AddTracker(const VelaLocalizationServiceConfig& service) {
        auto* tracker = AddChild<VelaTrackerFrameFilter>("VelaTracker");
        tracker->SetServiceConfig(service);
        tracker->SetMinimumRequestInterval(0);
        tracker->LocalizationUpdateRaw.Add([this](const VelaTrackerLocalizationResponse& raw) {
            VelaTrackerLocalizationResponseData copy = raw.data();
            copy.frame.reset();  // keeping the frame would hold one of the session's buffers
            raws.push_back(std::move(copy));
        });
        return tracker;
    }

    // Runs a live session against `service` until `count` answers arrived; returns their statuses.
    std::vector<VelaTrackerLocalizationStatus> LiveAnswers(const VelaLocalizationServiceConfig& service,
                                                           std::size_t count, double timeout = 10.0) {
        raws.clear();
        MakeSession();
        auto* camera = AddChild<ManualFrameSource>("Camera");
        auto* tracker = AddTracker(service);
        tracker->SetRequestTimeout(timeout);
        StepUntil([&] { return raws.size() >= count; }, [&, index = 0]() mutable { camera->Push(MakeFrame(index++)); },
                  {.pause = std::chrono::milliseconds(2)});
        Engine::DestroyImmediate(sessionObject);
        std::vector<VelaTrackerLocalizationStatus> statuses;
        for (const auto& raw : raws) statuses.push_back(raw.status);
        return statuses;
    }

    static CloudWorld* world;
    std::vector<VelaTrackerLocalizationResponseData> raws;
};

CloudWorld* TrackerLocalCloudTest::world = nullptr;

// The angle of the rotation between two orientations is twice the arc cosine of their dot product:
// a dot of 0.7071 gives 90 degrees. The absolute value is needed because q and -q are the same
// rotation, and the cap at 1 keeps rounding from making acos return NaN. Near 1 a float resolves
// about 0.04 degrees, so tolerances much below 0.1 would be meaningless.
float AngleDegrees(const glm::quat& a, const glm::quat& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))))));
}

TEST_F(TrackerLocalCloudTest, PlayedBackRecordingLocalizesAndTheRootLandsOnTheGroundTruth) {
    ARSession* session = MakeSession("Playback");
    auto* player = AddChild<FramePlayer>("FramePlayer");
    session->Picker()->FramePlayer = SingleSelection::FirstAvailableActiveChild;
    player->FilePath = world->stream.string();
    VelaTrackerFrameFilter* tracker = AddTracker(ServiceOf(Lobby));
    // Stabilization is off so that the root pose compared below comes from localization alone.
    tracker->SetResultPoseType({.EnableLocalization = true, .EnableStabilization = false});
    std::vector<VelaTrackerLocalizationUpdate> updates;
    tracker->LocalizationUpdate.Add([&](const VelaTrackerLocalizationUpdate& update) { updates.push_back(update); });
    // An annotation 1 m above the block's origin, placed before localization.
    MapScene::BlockController* block = tracker->MapHolder()->Hold({.ID = BlockId}, MapScene::LocalTransform{});
    MapScene::LocalTransform up;
    up.position = {0, 1, 0};
    Engine::GameObject* sign = Engine::GameObject::Create("Sign");
    MapScene::AnnotationNode::Setup(sign, block, {.ID = "sign"}, up);

    Engine::FrameLoop::Step();
    bool loaded = false;
    // Preloading is a coroutine and advances as frames are stepped, so StepUntil has to run before
    // loaded can turn true.
    player->StartCoroutine(player->PreLoadFrameMeta([&] { loaded = true; }));
    StepUntil([&] { return loaded; });
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(player->Play());
    // Looks through all answers so far, since earlier ones may carry another status than Found.
    const auto found = [&] {
        return std::any_of(raws.begin(), raws.end(),
                           [](const auto& raw) { return raw.status == VelaTrackerLocalizationStatus::Found; });
    };
    StepUntil(found);
    ASSERT_TRUE(found()) << "answers: " << raws.size();

    const auto& answer = *std::find_if(
        raws.begin(), raws.end(), [](const auto& raw) { return raw.status == VelaTrackerLocalizationStatus::Found; });
    ASSERT_EQ(answer.instances.size(), 1u);
    EXPECT_EQ(answer.instances[0].blockId(), BlockId);
    EXPECT_TRUE(answer.serverCalculationDuration.OnSome());
    EXPECT_TRUE(answer.serverResponseDuration.OnSome());
    EXPECT_NE(answer.extraInfo.find("\"rotate\""), std::string::npos);
    EXPECT_TRUE(answer.acceleration.OnSome());  // the sidecar's readings went with the frame
    EXPECT_TRUE(answer.location.OnSome());
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back().Blocks.size(), 1u);

    // Ground truth: the map frame's origin in the tracking world.
    const Pose truth = world->mapFromTracking.Inverse();
    Engine::Transform* root = tracker->MapHolder()->BlockRoot()->transform();
    EXPECT_LT(glm::distance(root->position(), truth.position), 0.01f);
    EXPECT_LT(AngleDegrees(root->rotation(), truth.rotation), 0.1f);
    // The sign was placed before the block had a pose, so this checks that it moved along with the
    // root and kept its 1 m offset in the block's own axes.
    EXPECT_LT(glm::distance(sign->transform()->position(), truth.TransformPoint({0, 1, 0})), 0.01f);
}

// Uses the same service as the playback test, so the difference lies in the frames. NotFound is a
// full answer from the server: it has a calculation duration but no instances.
TEST_F(TrackerLocalCloudTest, LiveFramesOfNoRecordingAreNotFound) {
    const auto statuses = LiveAnswers(ServiceOf(Lobby), 2);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0], VelaTrackerLocalizationStatus::NotFound);
    EXPECT_TRUE(raws[0].serverCalculationDuration.OnSome());
    EXPECT_TRUE(raws[0].instances.empty());
}

// No other test here sends to Test bench, so the first request finds it idle. The second follows
// far sooner than 60 s and is refused.
TEST_F(TrackerLocalCloudTest, AnIdleServiceWakesUpAndThenWantsItsInterval) {
    const auto statuses = LiveAnswers(ServiceOf(TestBench), 2);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0], VelaTrackerLocalizationStatus::WakingUp);
    EXPECT_EQ(statuses[1], VelaTrackerLocalizationStatus::RequestIntervalTooLow);
    EXPECT_TRUE(raws[1].serverResponseDuration.OnSome());
    EXPECT_TRUE(raws[1].instances.empty());
}

// Which of the six requests exceeds the limit depends on how fast the exchanges finish, so the
// refusal may be anywhere among the answers.
TEST_F(TrackerLocalCloudTest, AGroupOverItsRequestsPerSecondIsRefused) {
    const auto statuses = LiveAnswers(ServiceOf(LegacyHall), 6);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), VelaTrackerLocalizationStatus::QpsLimitExceeded),
              statuses.end());
}

// The request is well formed and reaches the server; the reason it gives for refusing the
// signature must come through in errorMessage.
TEST_F(TrackerLocalCloudTest, AWrongSecretIsAnUnknownErrorSayingWhy) {
    const auto statuses = LiveAnswers(ServiceOf(Lobby, "not-the-secret"), 1);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], VelaTrackerLocalizationStatus::UnknownError);
    EXPECT_EQ(raws[0].errorMessage.ValueOrDefault(""), "InvalidSignature");
}

// The tracker gives up after 0.5 s while the server holds its answer for 4 s. Without a finished
// exchange there is no response duration to report.
TEST_F(TrackerLocalCloudTest, AnAnswerLaterThanTheTimeOutIsARequestTimeout) {
    const auto statuses = LiveAnswers(ServiceOf(Garage), 1, /*timeout=*/0.5);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], VelaTrackerLocalizationStatus::RequestTimeout);
    EXPECT_TRUE(raws[0].serverResponseDuration.OnNone());
}

}  // namespace
}  // namespace Tessel::AR
