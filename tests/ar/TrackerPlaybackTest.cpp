// A synthetic recording played back through a session with the Vela tracker, answered by a stand-in
// that localizes the way docs/localization-exchange.md tells a server to: from the recording's
// alignment and the camera pose the request carries. The block root must land on the ground truth, and
// the sidecar's readings must travel with each frame.
#include "TrackerFixture.h"

#include "ar/recording/FramePlayer.h"
#include "ar/synth/SyntheticRecording.h"
#include "framestream/record/SyntheticFrameStream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace Tessel::AR {
namespace {

constexpr const char* BlockId = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01";

glm::mat4 ParseMatrix(const std::string& text) {
    glm::mat4 matrix(1.0f);
    std::stringstream stream(text);
    std::string number;
    for (int i = 0; i < 16 && std::getline(stream, number, ','); ++i) matrix[i / 4][i % 4] = std::stof(number);
    return matrix;
}

class TrackerPlaybackTest : public Testing::SessionTest {
protected:
    void SetUp() override {
        Synth::SyntheticOptions options;
        options.width = 96;
        options.height = 72;
        options.seconds = 1.0;
        options.renderThreads = 2;
        stream = folder / "walk.tfs";
        recording = Vela::Validation::Data::SyntheticFrameStream::Write(stream, options);
        alignment = Synth::SyntheticRecording::MapFromTracking(Synth::SyntheticCameraPath{}).Matrix();
    }

    // Answers like a server that knows the alignment: P = (A · C)^-1 · B with the block at the map origin.
    LocalizationSender StandIn() {
        return [this](const std::string&, std::string body, std::string contentType) {
            const auto text = Testing::TextParts(Testing::ReadMultipart(body, contentType));
            sent.push_back(text);
            auto call = std::make_shared<Testing::FakeCallState>();
            call->done = true;
            call->status = 200;
            const auto pose = text.find("cameraPose");
            if (pose == text.end() || text.at("trackingStatus") != "Tracking") {
                call->body = R"({"status":"NotFound","blocks":[],"extraInfo":""})";
            } else {
                const glm::mat4 answered = glm::inverse(alignment * ParseMatrix(pose->second)) * glm::mat4(1.0f);
                call->body = Testing::FoundAnswer(BlockId, answered);
            }
            return std::make_unique<Testing::FakeCall>(call);
        };
    }

    Testing::TestFolder folder;
    std::filesystem::path stream;
    Synth::SyntheticResult recording;
    glm::mat4 alignment{1.0f};
    std::vector<std::map<std::string, std::string>> sent;
};

TEST_F(TrackerPlaybackTest, PlaybackPlacesTheRootOnTheGroundTruthWithTheRecordedReadings) {
    ARSession* session = MakeSession("Playback");
    auto* player = AddChild<FramePlayer>("FramePlayer");
    session->Picker()->FramePlayer = SingleSelection::FirstAvailableActiveChild;
    player->FilePath = stream.string();
    auto* tracker = AddChild<VelaTrackerFrameFilter>("VelaTracker");
    tracker->SetLocalizationSender(StandIn());
    tracker->SetServiceConfig(Testing::TestService);
    tracker->SetMinimumRequestInterval(0);
    tracker->SetResultPoseType({.EnableLocalization = true, .EnableStabilization = false});
    int found = 0;
    tracker->LocalizationUpdate.Add([&](const VelaTrackerLocalizationUpdate& update) {
        if (update.Status == VelaTrackerLocalizationStatus::Found) ++found;
    });

    Engine::FrameLoop::Step();
    bool loaded = false;
    player->StartCoroutine(player->PreLoadFrameMeta([&] { loaded = true; }));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!loaded && std::chrono::steady_clock::now() < end) {
        Engine::FrameLoop::Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(player->Play());
    Engine::FrameLoop::Run(150);  // 1/60 s per step: past the end of the one-second stream

    EXPECT_GT(found, 5);
    const Pose truth = Pose{glm::vec3(glm::inverse(alignment)[3]), glm::quat_cast(glm::mat3(glm::inverse(alignment)))};
    Engine::Transform* root = tracker->MapHolder()->BlockRoot()->transform();
    EXPECT_LT(glm::distance(root->position(), truth.position), 0.01f);
    const float angle =
        glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(root->rotation(), truth.rotation)))));
    EXPECT_LT(angle, 0.1f);

    // The tracker's accelerometer replays the player's readings: the last frame's.
    EXPECT_EQ(tracker->Accelerometer()->getCurrentResult(), recording.readings.back().accelerometer);

    // Each request carried the readings the sidecar holds for its frame.
    ASSERT_FALSE(sent.empty());
    for (const auto& text : sent) {
        const double timestamp = std::stod(text.at("frameTimestamp"));
        const auto readings = std::find_if(recording.readings.begin(), recording.readings.end(),
                                           [&](const SensorReadings& r) { return r.frameTimestamp == timestamp; });
        ASSERT_NE(readings, recording.readings.end()) << timestamp;
        ASSERT_TRUE(readings->accelerometer.OnSome());
        const AccelerometerResult& a = readings->accelerometer.Value();
        EXPECT_EQ(text.at("accelerometer"),
                  LocalizationExchange::FloatText(a.x) + "," + LocalizationExchange::FloatText(a.y) + "," +
                      LocalizationExchange::FloatText(a.z) + "," + LocalizationExchange::DoubleText(a.timestamp));
        EXPECT_EQ(text.contains("location"), readings->location.OnSome());
    }
}

}  // namespace
}  // namespace Tessel::AR
