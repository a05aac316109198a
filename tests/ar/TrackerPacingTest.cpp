// The tracker's engine part on a clock of the test's own: the minimum interval between sends, the
// request time-out, and the answers it makes without sending.
#include "TrackerFixture.h"

#include "ar/tracker/VelaTracker.h"

#include <gtest/gtest.h>

#include <limits>

namespace Tessel::AR {
namespace {

using Testing::MakeFrame;

// Drives VelaTracker directly, without a session or frame loop, on a clock that stands still until
// a test moves it. MakeTracker returns a started tracker that reads its time from now and sends
// through FakeService, which leaves each request running because no answer is queued here. A test
// offers frames, advances now, completes the newest request with AnswerLast and collects the
// response with Poll. AnswerLast needs a request to have been sent, and its answer shows up at the
// next Poll.
class TrackerPacingTest : public ::testing::Test {
protected:
    // The echo setting is global to the log, so the destructor turns it back on for the tests that
    // follow.
    TrackerPacingTest() { Engine::Log::SetEchoToStandardError(false); }
    ~TrackerPacingTest() override { Engine::Log::SetEchoToStandardError(true); }

    std::unique_ptr<VelaTracker> MakeTracker(double interval, double timeout,
                                             const std::string& address = Testing::TestService.ServerAddress) {
        VelaTrackerOptions options;
        options.service = Testing::TestService;
        options.service.ServerAddress = address;
        options.minimumRequestInterval = interval;
        options.requestTimeout = timeout;
        // The sender and the clock both point into this fixture, so the tracker must not outlive
        // it; the tests keep it as a local. Changing now takes effect at the tracker's next
        // reading of the clock.
        auto tracker = std::make_unique<VelaTracker>(options, service.Sender(), [this] { return now; });
        tracker->Start();
        return tracker;
    }
    // Changes the call state shared with the tracker's FakeCall, so the open exchange finishes in
    // place. requests must not be empty.
    void AnswerLast(const std::string& body = R"({"status":"NotFound","blocks":[],"extraInfo":""})") {
        auto& call = *service.requests.back().call;
        call.done = true;
        call.status = 200;
        call.body = body;
    }

    double now = 100.0;
    Testing::FakeService service;
};

// The interval runs from the send at 100.0, not from the answer at 100.2, and refused frames do
// not restart it: offers at 100.2 and 100.99 are turned down and the one at 101.0 goes.
TEST_F(TrackerPacingTest, FramesAreSentNoCloserThanTheMinimumInterval) {
    auto tracker = MakeTracker(/*interval=*/1.0, /*timeout=*/10.0);
    EXPECT_TRUE(tracker->OfferFrame(MakeFrame(0), {}));
    now += 0.2;
    AnswerLast();
    // Collecting the answer closes the exchange, so the refusal that follows is due to the
    // interval and not to a request still open.
    ASSERT_TRUE(tracker->Poll().has_value());
    EXPECT_FALSE(tracker->OfferFrame(MakeFrame(1), {}));  // 0.2 s after the last send
    now += 0.79;
    EXPECT_FALSE(tracker->OfferFrame(MakeFrame(2), {}));  // 0.99 s
    now += 0.01;
    EXPECT_TRUE(tracker->OfferFrame(MakeFrame(3), {}));  // 1.0 s
    EXPECT_EQ(service.requests.size(), 2u);
}

TEST_F(TrackerPacingTest, PacedByFrameTimeTheIntervalCountsTheSentFramesTimestampsNotTheClock) {
    // Frames 0 to 3 lie at 0, 0.033, 0.067 and 0.1 s, so frame 3 is the first past 0.09. An
    // interval of exactly 0.1 would leave the result to rounding.
    auto tracker = MakeTracker(/*interval=*/0.09, /*timeout=*/10.0);
    VelaTrackerOptions options = tracker->Options();
    options.paceByFrameTime = true;
    tracker->SetOptions(options);
    // Frames are 1/30 s apart (MakeFrame); the clock runs far ahead, as in a replay that held still
    // while each answer was awaited.
    const auto sendAndAnswer = [&](int index) {
        const bool sent = tracker->OfferFrame(MakeFrame(index), {});
        // Five seconds is far more than the interval, so pacing by the clock would send every
        // frame, yet less than the 10 s time-out, so the exchange can still be answered.
        now += 5.0;
        // Without a new send, AnswerLast would touch the previous request again and Poll would
        // have nothing to return.
        if (sent) {
            AnswerLast();
            EXPECT_TRUE(tracker->Poll().has_value());
        }
        return sent;
    };
    EXPECT_TRUE(sendAndAnswer(0));
    EXPECT_FALSE(sendAndAnswer(1));  // 1/30 s of frame time later, whatever the clock says
    EXPECT_FALSE(sendAndAnswer(2));
    EXPECT_TRUE(sendAndAnswer(3));  // 0.1 s of frame time
    EXPECT_TRUE(sendAndAnswer(0));  // before the last frame sent: a seek back goes at once
    EXPECT_EQ(service.requests.size(), 3u);
}

// The time ends at the Poll that finds the exchange finished: the answer is set at 0.375 s but
// collected at 0.5 s, and 0.5 is reported. These fractions are exact in binary, so the sum carries
// no rounding.
TEST_F(TrackerPacingTest, ResponseTimeIsMeasuredFromSendingToTheFinishedExchange) {
    auto tracker = MakeTracker(0, 10.0);
    ASSERT_TRUE(tracker->OfferFrame(MakeFrame(0), {}));
    now += 0.375;
    EXPECT_FALSE(tracker->Poll().has_value());
    AnswerLast();
    now += 0.125;
    const auto response = tracker->Poll();
    ASSERT_TRUE(response.has_value());
    EXPECT_DOUBLE_EQ(response->serverResponseDuration().ValueOrDefault(-1), 0.5);
}

// An exchange timed where it ran: the poll that sees it done comes whenever the frame loop steps, and
// must not add its lateness to the response time.
TEST_F(TrackerPacingTest, ResponseTimeIsTheExchangesOwnWhenTheCallReportsIt) {
    auto tracker = MakeTracker(0, 10.0);
    ASSERT_TRUE(tracker->OfferFrame(MakeFrame(0), {}));
    AnswerLast();
    Engine::HttpTimings timings;
    timings.connect = 0.002;
    timings.tls = 0.009;
    timings.firstByte = 0.2101;
    timings.total = 0.2125;
    service.requests.back().call->timings = timings;
    now += 0.5;  // the poll comes long after the answer arrived
    const auto response = tracker->Poll();
    ASSERT_TRUE(response.has_value());
    EXPECT_DOUBLE_EQ(response->serverResponseDuration().ValueOrDefault(-1), 0.2125);
    ASSERT_TRUE(response->exchangeTimings().has_value());
    EXPECT_DOUBLE_EQ(response->exchangeTimings()->firstByte, 0.2101);
    EXPECT_DOUBLE_EQ(response->exchangeTimings()->tls, 0.009);
}

// Time-outs are noticed in Poll: at 1.99 s the exchange is still open, at 2.01 s it is aborted and
// answered as RequestTimeout.
TEST_F(TrackerPacingTest, AnExchangeWithoutAnswerTimesOut) {
    auto tracker = MakeTracker(0, /*timeout=*/2.0);
    ASSERT_TRUE(tracker->OfferFrame(MakeFrame(0), {}));
    now += 1.99;
    EXPECT_FALSE(tracker->Poll().has_value());
    now += 0.02;
    const auto response = tracker->Poll();
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status(), VelaTrackerLocalizationStatus::RequestTimeout);
    EXPECT_TRUE(response->serverResponseDuration().OnNone());
    EXPECT_EQ(response->errorMessage().ValueOrDefault(""), "no answer within 2 s");
    EXPECT_TRUE(service.requests[0].call->aborted);
    EXPECT_FALSE(tracker->requestInFlight());
    EXPECT_TRUE(tracker->OfferFrame(MakeFrame(1), {}));  // the next frame may go at once
}

// OfferFrame returns true although nothing is sent: the frame is accepted, and the tracker makes
// the error response itself for the next Poll.
TEST_F(TrackerPacingTest, AnAddressWithoutTlsIsAnsweredWithoutSending) {
    auto tracker = MakeTracker(0, 10.0, "http://cls.vela.example/v3");
    EXPECT_TRUE(tracker->OfferFrame(MakeFrame(0), {}));
    const auto response = tracker->Poll();
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status(), VelaTrackerLocalizationStatus::UnknownError);
    EXPECT_EQ(response->errorMessage().ValueOrDefault(""), "the server address must start with https://");
    EXPECT_TRUE(service.requests.empty());
}

// The fake call counts as done once aborted, yet Poll returns nothing, because Stop drops the
// exchange instead of turning it into an error response. After Start a new frame goes out without
// waiting for the old one.
TEST_F(TrackerPacingTest, StoppedTrackerSendsNothingAndForgetsItsExchange) {
    auto tracker = MakeTracker(0, 10.0);
    ASSERT_TRUE(tracker->OfferFrame(MakeFrame(0), {}));
    tracker->Stop();
    EXPECT_TRUE(service.requests[0].call->aborted);
    EXPECT_FALSE(tracker->Poll().has_value());
    EXPECT_FALSE(tracker->OfferFrame(MakeFrame(1), {}));
    tracker->Start();
    EXPECT_TRUE(tracker->OfferFrame(MakeFrame(2), {}));
}

TEST_F(TrackerPacingTest, FramesWithoutImageAreNotSent) {
    auto tracker = MakeTracker(0, 10.0);
    EXPECT_FALSE(tracker->OfferFrame(MakeFrame(0, /*image=*/false), {}));
    EXPECT_TRUE(service.requests.empty());
}

TEST_F(TrackerPacingTest, AFrameWithValuesTheServerWouldRefuseIsSkippedAndTheNextSoundOneGoesAtOnce) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        void (*spoil)(InputFrameData&, VelaTrackerFrameContext&);
    };
    const Case cases[] = {
        {"an infinite timestamp", [](InputFrameData& f, VelaTrackerFrameContext&) { f.timestamp = infinity; }},
        {"a focal length that is not a number",
         [](InputFrameData& f, VelaTrackerFrameContext&) { f.cameraParameters.focalLength.y = nan; }},
        {"a negative focal length",
         [](InputFrameData& f, VelaTrackerFrameContext&) { f.cameraParameters.focalLength.x = -1; }},
        {"an infinite principal point",
         [](InputFrameData& f, VelaTrackerFrameContext&) {
             f.cameraParameters.principalPoint.x = std::numeric_limits<float>::infinity();
         }},
        {"an image rotation of 45 degrees", [](InputFrameData&, VelaTrackerFrameContext& c) { c.imageRotation = 45; }},
        {"a camera pose that is not a number",
         [](InputFrameData& f, VelaTrackerFrameContext&) { f.cameraPose.rotation.w = nan; }},
        // Finite, but its products on the wire would not be.
        {"a camera rotation of huge parts",
         [](InputFrameData& f, VelaTrackerFrameContext&) {
             f.cameraPose.rotation = glm::quat(3e38f, 3e38f, 3e38f, 3e38f);
         }},
        {"a camera rotation of length 0",
         [](InputFrameData& f, VelaTrackerFrameContext&) { f.cameraPose.rotation = glm::quat(0, 0, 0, 0); }},
        {"an accelerometer reading that is not a number",
         [](InputFrameData&, VelaTrackerFrameContext& c) {
             c.acceleration = Tessel::Optional<AccelerometerResult>::CreateSome({0, nan, 1, 50});
         }},
        {"a latitude off the earth",
         [](InputFrameData&, VelaTrackerFrameContext& c) {
             LocationResult fix;
             fix.latitude = 91;
             c.location = Tessel::Optional<LocationResult>::CreateSome(fix);
         }},
        {"an infinite altitude",
         [](InputFrameData&, VelaTrackerFrameContext& c) {
             LocationResult fix;
             fix.altitude = infinity;
             c.location = Tessel::Optional<LocationResult>::CreateSome(fix);
         }},
    };
    for (const Case& c : cases) {
        service.requests.clear();
        auto tracker = MakeTracker(1.0, 10.0);
        auto frame = std::make_shared<InputFrameData>(*MakeFrame(0));
        VelaTrackerFrameContext context;
        c.spoil(*frame, context);
        EXPECT_FALSE(tracker->OfferFrame(frame, context)) << c.name;
        EXPECT_TRUE(service.requests.empty()) << c.name << ": it reached the wire";
        EXPECT_EQ(tracker->framesSkipped(), 1) << c.name;
        EXPECT_FALSE(tracker->Poll().has_value()) << c.name << ": a skipped frame has no answer";
        // The interval of 1 s is not spent on the skipped frame.
        EXPECT_TRUE(tracker->OfferFrame(MakeFrame(1), {})) << c.name;
        EXPECT_EQ(service.requests.size(), 1u) << c.name;
    }
}

// The counterpart of the 45 degree case above. -90 is accepted too and goes out as written, not
// turned into 270.
TEST_F(TrackerPacingTest, EveryImageRotationTheExchangeNamesIsSent) {
    for (const int rotation : {0, 90, 180, 270, -90}) {
        service.requests.clear();
        auto tracker = MakeTracker(0, 10.0);
        VelaTrackerFrameContext context;
        context.imageRotation = rotation;
        EXPECT_TRUE(tracker->OfferFrame(MakeFrame(0), context)) << rotation;
        ASSERT_EQ(service.requests.size(), 1u) << rotation;
        EXPECT_EQ(service.requests.back().text.at("imageRotation"), std::to_string(rotation));
    }
}

}  // namespace
}  // namespace Tessel::AR
