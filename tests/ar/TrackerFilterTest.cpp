// The Vela tracker in a session, against a fake service: what it sends and when, what every answer
// raises, where a Found answer puts the map, stabilization, reset, and when settings apply.
#include "TrackerFixture.h"

#include "ar/sensors/Accelerometer.h"
#include "base/Log.h"
#include "engine/scene/Transform.h"
#include "mapscene/AnnotationNode.h"
#include "mapscene/LocationManager.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace Tessel::AR {
namespace {

using Testing::FoundAnswer;
using Testing::MakeFrame;
using Testing::TestService;

// A tracker runs in a session while a fake service records its requests and supplies the answers.
// The usual order is to make the session, subscribe, step the loop once so that the tracker is
// assembled, queue an answer and then step with a frame. The frame leads to a request, the answer
// to a raw event and an update event, and a Found answer also moves the map. The fixture stores
// both events in lists, so a test can match them by index with the frames it pushed.
constexpr const char* BlockId = "3f2b8c1e-5d47-4e0a-9a61-0c2d7e9b4f10";

// A block pose relative to the camera: a quarter turn about y, 4 m ahead.
glm::mat4 AnsweredPose() {
    // The rotation is applied first and the translation second, so the position column stays
    // exactly (0.5, -1, 4).
    return glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, -1.0f, 4.0f)) *
           glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0));
}

// Compares element by element, column first as glm indexes. The tolerance is needed because a
// block's world matrix is multiplied together through its parents and gathers float rounding.
void ExpectNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-4f) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "element " << c << "," << r;
    }
}

// Adds recording of both tracker events to the shared tracker fixture. Nothing is recorded until a
// test calls SubscribeAll.
class TrackerFilterTest : public Testing::TrackerTest {
protected:
    // Keeps a copy of every answer without its frame (a kept frame would hold one of the session's
    // buffers) and the sent frame's timestamp, read through a released handle.
    struct RawCopy {
        VelaTrackerLocalizationResponseData data;
        double frameTimestamp = 0;
        VelaTrackerLocalizationStatus status() const { return data.status; }
        // The accessors return references into this copy. They stay valid only while the entry
        // stays in place, and adding to raws can move it.
        const Tessel::Optional<std::string>& errorMessage() const { return data.errorMessage; }
        const Tessel::Optional<double>& serverResponseDuration() const { return data.serverResponseDuration; }
        const Tessel::Optional<double>& serverCalculationDuration() const { return data.serverCalculationDuration; }
        const std::string& extraInfo() const { return data.extraInfo; }
        const std::vector<VelaTrackerBlockInstance>& instances() const { return data.instances; }
    };
    // Has to be called before the first answer arrives. Each handler only appends, so entry n of
    // both lists then belongs to answer n.
    void SubscribeAll() {
        tracker->LocalizationUpdateRaw.Add([this](const VelaTrackerLocalizationResponse& raw) {
            RawCopy copy{raw.data(), 0};
            copy.data.frame.reset();
            InputFrame frame = raw.inputFrame();
            // The timestamp is read before Release, after which the handle no longer stands for
            // the frame.
            copy.frameTimestamp = frame.timestamp();
            frame.Release();
            raws.push_back(std::move(copy));
        });
        tracker->LocalizationUpdate.Add(
            [this](const VelaTrackerLocalizationUpdate& update) { updates.push_back(update); });
    }
    std::vector<RawCopy> raws;
    std::vector<VelaTrackerLocalizationUpdate> updates;
};

TEST_F(TrackerFilterTest, SendsFramesWithItsSettingsAndNeverTheSecret) {
    MakeTrackerSession();
    // Set before the first step, when there is no native tracker yet. The values are kept and
    // handed over when the session assembles it.
    tracker->SetRequestMessage(Tessel::Optional<std::string>::CreateSome(R"({"tprofile":"1"})"));
    tracker->SetFallbacks({.AllowNonTfsRemote = true});
    Engine::FrameLoop::Step();  // assembles
    StepWithFrame(3);

    ASSERT_EQ(service.requests.size(), 1u);
    const auto& sent = service.requests[0];
    EXPECT_EQ(sent.url, "https://cls.vela.example/v3/localize");
    EXPECT_EQ(sent.text.at("apiKey"), "key-1");
    EXPECT_EQ(sent.text.at("appId"), "app-1");
    EXPECT_EQ(sent.text.at("message"), R"({"tprofile":"1"})");
    EXPECT_EQ(sent.text.at("allowNonTfsRemote"), "true");
    // The expected text comes from the same formatter the exchange uses, so the comparison is
    // exact to the last digit.
    EXPECT_EQ(sent.text.at("frameTimestamp"), LocalizationExchange::DoubleText(MakeFrame(3)->timestamp));
    EXPECT_EQ(sent.text.at("imageWidth"), "32");
    EXPECT_EQ(sent.text.at("focalLength"), "403,401");
    EXPECT_EQ(sent.text.at("imageRotation"), "90");  // the sensor is mounted at 90°, the desktop screen at 0
    EXPECT_EQ(sent.text.at("trackingStatus"), "Tracking");
    // The search covers the whole encoded body, not just the parsed text fields, so the secret
    // would be found in any part.
    EXPECT_EQ(sent.body.find("secret-do-not-send"), std::string::npos);
    // The image is the frame's picture as JPEG.
    const auto image =
        std::find_if(sent.parts.begin(), sent.parts.end(), [](const auto& p) { return p.name == "image"; });
    ASSERT_NE(image, sent.parts.end());
    // Only the JPEG start marker is compared, because the remaining bytes depend on the encoder.
    EXPECT_EQ(image->content.substr(0, 2), "\xFF\xD8");
}

TEST_F(TrackerFilterTest, NothingIsSentWithoutCompleteServiceSettingsOrWithLocalizationOff) {
    MakeTrackerSession(/*configure=*/false);
    Engine::FrameLoop::Step();
    StepWithFrame(1);
    EXPECT_TRUE(service.requests.empty());

    VelaLocalizationServiceConfig partial = TestService;
    // Everything but the secret is present, which shows that a single gap is enough to hold
    // requests back.
    partial.APISecret.clear();
    tracker->SetServiceConfig(partial);
    StepWithFrame(2);
    EXPECT_TRUE(service.requests.empty());

    tracker->SetServiceConfig(TestService);
    // The service settings are complete from here on, so only the localization switch can be what
    // keeps the next frame from being sent.
    tracker->SetResultPoseType({.EnableLocalization = false, .EnableStabilization = true});
    StepWithFrame(3);
    EXPECT_TRUE(service.requests.empty());

    tracker->SetResultPoseType({.EnableLocalization = true, .EnableStabilization = true});
    StepWithFrame(4);
    // Exactly one request: the silence before came from the settings and not from the setup, and
    // the three earlier frames were not saved up to be sent now.
    EXPECT_EQ(service.requests.size(), 1u);
}

TEST_F(TrackerFilterTest, SettingsGivenBeforeAndAfterTheTrackerExistsBothApply) {
    MakeTrackerSession();
    tracker->SetRequestMessage(Tessel::Optional<std::string>::CreateSome("before"));
    // The native tracker is made in the first loop step, so the message set above has to wait in
    // the filter.
    EXPECT_EQ(tracker->NativeTracker(), nullptr);
    Engine::FrameLoop::Step();
    ASSERT_NE(tracker->NativeTracker(), nullptr);
    EXPECT_EQ(tracker->NativeTracker()->Options().requestMessage, Tessel::Optional<std::string>::CreateSome("before"));
    // Without an answer the first request would stay in flight and the second frame would not be
    // sent.
    service.Answer(200, R"({"status":"NotFound","blocks":[],"extraInfo":""})");
    StepWithFrame(1);

    VelaLocalizationServiceConfig other = TestService;
    other.AppID = "app-2";
    tracker->SetServiceConfig(other);
    // Taking the message away does not drop the field. The second request carries it as empty
    // text.
    tracker->SetRequestMessage(Tessel::Optional<std::string>::CreateNone());
    tracker->SetFallbacks({.AllowNonTfsRemote = true});
    StepWithFrame(2);

    ASSERT_EQ(service.requests.size(), 2u);
    EXPECT_EQ(service.requests[0].text.at("message"), "before");
    EXPECT_EQ(service.requests[0].text.at("appId"), "app-1");
    // The first request shows the default for the fallback, which was not set until later.
    EXPECT_EQ(service.requests[0].text.at("allowNonTfsRemote"), "false");
    EXPECT_EQ(service.requests[1].text.at("message"), "");
    EXPECT_EQ(service.requests[1].text.at("appId"), "app-2");
    EXPECT_EQ(service.requests[1].text.at("allowNonTfsRemote"), "true");
}

TEST_F(TrackerFilterTest, GlobalServiceSettingsAreUsedWhenAskedFor) {
    VelaTrackerFrameFilter::SetGlobalServiceConfig({"https://global.vela.example", "gk", "gs", "global-app"});
    MakeTrackerSession();
    // The session already has settings of its own, with app-1. Once asked for, the global ones
    // take their place in both the address and the app id.
    tracker->SetUseGlobalServiceConfig(true);
    Engine::FrameLoop::Step();
    StepWithFrame(1);
    // The global settings outlive this test, so they are cleared for the tests that follow. This
    // comes before the first ASSERT, which could leave the test early.
    VelaTrackerFrameFilter::SetGlobalServiceConfig({});
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].url, "https://global.vela.example/localize");
    EXPECT_EQ(service.requests[0].text.at("appId"), "global-app");
}

TEST_F(TrackerFilterTest, OneRequestIsInFlightAtATime) {
    MakeTrackerSession();
    Engine::FrameLoop::Step();
    // Five frames, one request. The other four are passed over and not queued, as the count after
    // the answer shows.
    for (int i = 0; i < 5; ++i) StepWithFrame(i);  // the fake leaves the first request running
    EXPECT_EQ(service.requests.size(), 1u);
    EXPECT_TRUE(tracker->NativeTracker()->requestInFlight());

    // Filling in the recorded call by hand is how a test ends a request later than the frame that
    // started it.
    service.requests[0].call->done = true;
    service.requests[0].call->status = 200;
    service.requests[0].call->body = R"({"status":"NotFound","blocks":[],"extraInfo":""})";
    // Two more frames leave room for one step to collect the answer and one to send again. The
    // second request gets no answer either, so the count stops at 2.
    StepWithFrame(6);
    StepWithFrame(7);
    EXPECT_EQ(service.requests.size(), 2u);
}

TEST_F(TrackerFilterTest, FoundAnswerPutsTheLocatedBlockAtTheAnsweredPoseRelativeToTheCamera) {
    MakeTrackerSession();
    // Without stabilization the map jumps to the answered pose, so it can be compared after a
    // single step.
    tracker->SetResultPoseType({.EnableLocalization = true, .EnableStabilization = false});
    SubscribeAll();
    // The map's block sits 2 m north of the root, turned; an annotation 1 m up on the block.
    MapScene::LocalTransform blockPose;
    blockPose.position = {2, 0, 0};
    blockPose.rotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    MapScene::BlockController* block = tracker->MapHolder()->Hold({.ID = BlockId}, blockPose);
    Engine::GameObject* annotation = Engine::GameObject::Create("Door");
    MapScene::LocalTransform doorPose;
    doorPose.position = {0, 1, 0};
    MapScene::AnnotationNode::Setup(annotation, block, {.ID = "door"}, doorPose);

    Engine::FrameLoop::Step();
    service.Answer(200, FoundAnswer(BlockId, AnsweredPose()));
    StepWithFrame(5);

    ASSERT_EQ(raws.size(), 1u);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].Status, VelaTrackerLocalizationStatus::Found);
    ASSERT_EQ(updates[0].Blocks.size(), 1u);
    // The located block is the very object held above. The answer must not create a second one for
    // the same ID.
    EXPECT_EQ(updates[0].Blocks[0].Get(), block);
    // The answer is relative to the camera at the moment the frame was taken, so that frame's
    // camera pose is multiplied in from the left to reach world space.
    const glm::mat4 expectedBlock = MakeFrame(5)->cameraPose.Matrix() * AnsweredPose();
    ExpectNear(block->transform()->localToWorldMatrix(), expectedBlock);
    // The block kept its pose under the root; the root moved, and the annotation with it.
    EXPECT_EQ(MapScene::LocalTransform::Of(*block->transform()), blockPose);
    // The door sits at (0, 1, 0) in the block, so its expected place is that point carried through
    // the block's matrix. The fourth component is 1 so that the translation counts.
    EXPECT_NEAR(glm::distance(annotation->transform()->position(), glm::vec3(expectedBlock * glm::vec4(0, 1, 0, 1))),
                0.0f, 1e-4f);
}

// A handler that throws is counted and logged; the map is still placed and the answer's other event
// still raised, so that a job can fail for it instead of losing the answer silently.
TEST_F(TrackerFilterTest, AHandlerThatThrowsIsCountedAndTheAnswerStillPlacesTheMap) {
    MakeTrackerSession();
    tracker->SetResultPoseType({.EnableLocalization = true, .EnableStabilization = false});
    tracker->LocalizationUpdateRaw.Add(
        [](const VelaTrackerLocalizationResponse&) { throw std::runtime_error("the record could not be made"); });
    SubscribeAll();
    Engine::LogCapture log;
    Engine::FrameLoop::Step();
    service.Answer(200, FoundAnswer(BlockId, AnsweredPose()));
    StepWithFrame(2);
    EXPECT_EQ(tracker->handlerFailures(), 1u);
    EXPECT_EQ(tracker->firstHandlerFailure(), "the record could not be made");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].Status, VelaTrackerLocalizationStatus::Found);
    MapScene::BlockController* block = tracker->MapHolder()->FindBlock(BlockId);
    ASSERT_NE(block, nullptr);
    ExpectNear(block->transform()->localToWorldMatrix(), MakeFrame(2)->cameraPose.Matrix() * AnsweredPose());
    bool logged = false;
    for (const Engine::LogLine& line : log.lines()) {
        logged |= line.level == Engine::LogLevel::Error &&
                  line.text.find("the record could not be made") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST_F(TrackerFilterTest, AnUnheldBlockIsHeldWhenItIsLocated) {
    MakeTrackerSession();
    tracker->SetResultPoseType({.EnableLocalization = true, .EnableStabilization = false});
    SubscribeAll();
    Engine::FrameLoop::Step();
    service.Answer(200, FoundAnswer(BlockId, AnsweredPose()));
    StepWithFrame(2);
    MapScene::BlockController* block = tracker->MapHolder()->FindBlock(BlockId);
    ASSERT_NE(block, nullptr);
    // This test gives no block name anywhere, so "Hall" can only have come in with the answer.
    EXPECT_EQ(block->Info.Name, Tessel::Optional<std::string>::CreateSome("Hall"));
    ASSERT_EQ(updates.at(0).Blocks.size(), 1u);
    ExpectNear(block->transform()->localToWorldMatrix(), MakeFrame(2)->cameraPose.Matrix() * AnsweredPose());
}

// One row of the status test: the HTTP status and body the service gives, then the values expected
// in the raw event.
struct AnswerCase {
    const char* what;
    long http;
    std::string body;
    VelaTrackerLocalizationStatus status;
    Tessel::Optional<std::string> errorMessage;
    // None where the body has no calculationDuration.
    Tessel::Optional<double> calculation;
    std::string extraInfo;
};

TEST_F(TrackerFilterTest, EveryStatusReachesTheRawEventWithItsFields) {
    using Status = VelaTrackerLocalizationStatus;
    const auto text = [](const char* t) { return Tessel::Optional<std::string>::CreateSome(t); };
    const auto none = Tessel::Optional<std::string>::CreateNone();
    const std::vector<AnswerCase> cases = {
        {"found", 200, FoundAnswer(BlockId, AnsweredPose()), Status::Found, none,
         Tessel::Optional<double>::CreateSome(0.02), R"({"rotate":90,"locTotal":20})"},
        {"not found", 200,
         R"({"status":"NotFound","blocks":[],"calculationDuration":0.01,"extraInfo":"{\"rotate\":90}"})",
         Status::NotFound, none, Tessel::Optional<double>::CreateSome(0.01), R"({"rotate":90})"},
        {"interval",
         200,
         R"({"status":"RequestIntervalTooLow","blocks":[],"errorMessage":"slow down","extraInfo":""})",
         Status::RequestIntervalTooLow,
         text("slow down"),
         {},
         ""},
        {"qps",
         200,
         R"({"status":"QpsLimitExceeded","blocks":[],"extraInfo":""})",
         Status::QpsLimitExceeded,
         none,
         {},
         ""},
        {"waking", 200, R"({"status":"WakingUp","blocks":[],"extraInfo":""})", Status::WakingUp, none, {}, ""},
        {"refused",
         401,
         R"({"status":"UnknownError","errorMessage":"InvalidSignature","blocks":[],"extraInfo":""})",
         Status::UnknownError,
         text("InvalidSignature"),
         {},
         ""},
        {"broken", 500, "oops", Status::UnknownError, text("HTTP 500"), {}, ""},
    };
    MakeTrackerSession();
    SubscribeAll();
    Engine::FrameLoop::Step();
    // An answer is queued just before its frame, so frame i gets answer i in the same step. A
    // request left open would block the next one and shift the rows that follow.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        service.Answer(cases[i].http, cases[i].body);
        StepWithFrame(static_cast<int>(i));
    }
    // Both sizes are asserted before the loop indexes the lists, so a missing event ends the test
    // instead of reading past the end.
    ASSERT_EQ(raws.size(), cases.size());
    ASSERT_EQ(updates.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const AnswerCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const RawCopy& raw = raws[i];
        EXPECT_EQ(raw.status(), c.status);
        EXPECT_EQ(raw.errorMessage(), c.errorMessage);
        EXPECT_EQ(raw.serverCalculationDuration(), c.calculation);
        EXPECT_EQ(raw.extraInfo(), c.extraInfo);
        EXPECT_TRUE(raw.serverResponseDuration().OnSome());  // an answer arrived
        // The default of -1 makes a missing duration fail here as well. There is no upper bound
        // because this is measured time.
        EXPECT_GE(raw.serverResponseDuration().ValueOrDefault(-1), 0.0);
        EXPECT_EQ(raw.instances().size(), c.status == Status::Found ? 1u : 0u);
        // MakeFrame gives the same timestamp for the same number, so calling it again tells which
        // frame the event belongs to.
        EXPECT_EQ(raw.frameTimestamp, MakeFrame(static_cast<int>(i))->timestamp);
        EXPECT_EQ(updates[i].Status, c.status);
        // The update event is raised for every status, with an empty block list unless something
        // was found.
        EXPECT_EQ(updates[i].Blocks.size(), c.status == Status::Found ? 1u : 0u);
    }
}

TEST_F(TrackerFilterTest, ConnectionFailureIsAnUnknownErrorWithoutResponseTime) {
    MakeTrackerSession();
    SubscribeAll();
    Engine::FrameLoop::Step();
    StepWithFrame(1);
    ASSERT_EQ(service.requests.size(), 1u);
    service.requests[0].call->done = true;
    // No HTTP status is set, since no server answered. The error text has to reach the event
    // unchanged.
    service.requests[0].call->connectionFailed = true;
    service.requests[0].call->error = "SSL certificate problem: unable to get local issuer certificate";
    // No new frame is needed: an ordinary loop step delivers a finished call.
    Engine::FrameLoop::Step();
    ASSERT_EQ(raws.size(), 1u);
    EXPECT_EQ(raws[0].status(), VelaTrackerLocalizationStatus::UnknownError);
    EXPECT_EQ(raws[0].errorMessage().ValueOrDefault(""),
              "SSL certificate problem: unable to get local issuer certificate");
    // An HTTP 500 does have a response time, because a server answered. A failed connection has
    // none.
    EXPECT_TRUE(raws[0].serverResponseDuration().OnNone());
}

TEST_F(TrackerFilterTest, ResetTrackerDropsThePendingAnswerAndPlacesTheNextAtOnce) {
    MakeTrackerSession();
    SubscribeAll();           // stabilization stays on
    tracker->ResetTracker();  // before the session assembled it: nothing to forget
    Engine::FrameLoop::Step();
    // This first answer places the map, so that after the reset there is an old pose that
    // stabilization could have glided from.
    service.Answer(200, FoundAnswer(BlockId, AnsweredPose()));
    StepWithFrame(1);
    ASSERT_EQ(raws.size(), 1u);

    StepWithFrame(2);  // a request left running
    ASSERT_EQ(service.requests.size(), 2u);
    tracker->ResetTracker();
    // The reset gives the running request up at once and does not wait for it to end.
    EXPECT_TRUE(service.requests[1].call->aborted);
    EXPECT_FALSE(tracker->NativeTracker()->requestInFlight());
    service.requests[1].call->status = 200;
    service.requests[1].call->body = FoundAnswer(BlockId, glm::mat4(1.0f));
    Engine::FrameLoop::Run(3);
    EXPECT_EQ(raws.size(), 1u);  // the abandoned answer is never delivered

    // After the reset the next answer places the map at once even with stabilization on.
    const glm::mat4 far = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 10));
    service.Answer(200, FoundAnswer(BlockId, far));
    StepWithFrame(4);
    ASSERT_EQ(raws.size(), 2u);
    MapScene::BlockController* block = tracker->MapHolder()->GetBlock(BlockId);
    ExpectNear(block->transform()->localToWorldMatrix(), MakeFrame(4)->cameraPose.Matrix() * far);
}

TEST_F(TrackerFilterTest, StabilizationGlidesTowardsANewAnswer) {
    MakeTrackerSession();  // stabilization is on by default
    Engine::FrameLoop::Step();
    service.Answer(200, FoundAnswer(BlockId, AnsweredPose()));
    // With nothing placed before there is nothing to glide from, so the first answer is taken over
    // at once even with stabilization on.
    StepWithFrame(1);
    MapScene::BlockController* block = tracker->MapHolder()->GetBlock(BlockId);
    ExpectNear(block->transform()->localToWorldMatrix(), MakeFrame(1)->cameraPose.Matrix() * AnsweredPose());

    // A second answer 30 cm away; later requests stay unanswered, so it is the last target.
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(0.3f, 0, 0)) * AnsweredPose();
    service.Answer(200, FoundAnswer(BlockId, moved));
    // Frame 1 again, so the camera pose is unchanged and the target moves only by the answer's 0.3
    // m.
    camera->Push(MakeFrame(1));
    Engine::FrameLoop::Step();
    ASSERT_EQ(service.requests.size(), 2u);
    // Column 3 of the product is the block's position in world space.
    const glm::vec3 target = glm::vec3((MakeFrame(1)->cameraPose.Matrix() * moved)[3]);
    // Measured after the one step that delivered the answer. Of the 0.3 m, more than 0.05 m must
    // still be left.
    const float startGap = glm::distance(block->transform()->position(), target);
    EXPECT_GT(startGap, 0.05f);  // not there at once
    // Five steps must bring the block closer without reaching the target, which tells a glide from
    // a delayed jump.
    Engine::FrameLoop::Run(5);
    const float laterGap = glm::distance(block->transform()->position(), target);
    EXPECT_LT(laterGap, startGap);
    EXPECT_GT(laterGap, 0.0f);
    // Long enough to settle: the gap has to shrink from 0.3 m to the tolerance of 0.0001 m, about
    // one part in 3000.
    Engine::FrameLoop::Run(200);
    ExpectNear(block->transform()->localToWorldMatrix(), MakeFrame(1)->cameraPose.Matrix() * moved);
}

TEST_F(TrackerFilterTest, DisablingStopsLocalizationAndEnablingTakesTheSettingsOfThatMoment) {
    MakeTrackerSession();
    Engine::FrameLoop::Step();
    // The first request is answered, so none is in flight and only the disabling can explain why
    // frame 2 sends nothing.
    service.Answer(200, R"({"status":"NotFound","blocks":[],"extraInfo":""})");
    StepWithFrame(1);
    tracker->SetEnabled(false);
    // The native tracker is stopped but not removed, so it can still be asked.
    EXPECT_FALSE(tracker->NativeTracker()->started());
    StepWithFrame(2);
    EXPECT_EQ(service.requests.size(), 1u);

    VelaLocalizationServiceConfig other = TestService;
    other.AppID = "app-9";
    // Changed while the tracker is stopped. The first request after enabling must already carry
    // app-9.
    tracker->SetServiceConfig(other);
    tracker->SetEnabled(true);
    StepWithFrame(3);
    ASSERT_EQ(service.requests.size(), 2u);
    EXPECT_EQ(service.requests[1].text.at("appId"), "app-9");
}

TEST_F(TrackerFilterTest, LiveFramesCarryTheDeviceReadingsAndReplayedFramesThePlayers) {
    // The provider is static and outlives this test, so it is removed again in the last line.
    Accelerometer::SetDeviceProvider([] {
        return Tessel::Optional<AccelerometerResult>::CreateSome({0.5f, -1, 0, 7});
    });
    MapScene::LocationService::SetEnabledByUser(true);
    // These values are exact as floats, so they print without rounding. The first five appear in
    // the request and the sixth does not.
    MapScene::LocationService::SetFix(MapScene::LocationFix{31.25f, 121.5f, 8.0f, 4.0f, 5.0f, 0});
    MakeTrackerSession();
    // In this test the location is sent with the service enabled by the user, a fix present and
    // permission given to the session.
    tracker->LocationManager()->SetLocationPermission(true);
    Engine::FrameLoop::Step();
    service.Answer(200, R"({"status":"NotFound","blocks":[],"extraInfo":""})");
    StepWithFrame(1);
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].text.at("accelerometer"), "0.5,-1,0,7");
    EXPECT_EQ(service.requests[0].text.at("location"), "31.25,121.5,8,4,5");

    // A replayed frame: the readings the player hands over, here without location.
    SensorReadings replayed;
    replayed.frameTimestamp = MakeFrame(2)->timestamp;
    replayed.accelerometer = AccelerometerResult{0.25f, 0.5f, -0.75f, 99};
    // Handed over before the frame is pushed, under that frame's own timestamp.
    tracker->OnReplayedSensorReadings(Tessel::Optional<SensorReadings>::CreateSome(replayed));
    // The replayed reading takes over as soon as it is given: 0.25 now stands where the device
    // provider would give 0.5.
    EXPECT_EQ(tracker->Accelerometer()->getCurrentResult().ValueOrDefault({}).x, 0.25f);
    StepWithFrame(2);
    ASSERT_EQ(service.requests.size(), 2u);
    EXPECT_EQ(service.requests[1].text.at("accelerometer"), "0.25,0.5,-0.75,99");
    // The device fix is still set, but the replay has no location. The gap stays a gap and is not
    // filled from the device.
    EXPECT_FALSE(service.requests[1].text.contains("location"));
    Accelerometer::SetDeviceProvider({});
}

}  // namespace
}  // namespace Tessel::AR
