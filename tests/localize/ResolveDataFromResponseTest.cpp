// Result records made from Vela tracker answers: what is copied, and that the frame handles are given
// back.
#include "localize/ResolveDataFromResponse.h"

#include "ar/frames/Handle.h"
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Validation {
namespace {

// Builds one fixed tracker answer in memory and checks the record that ResolveDataFromResponse
// makes of it against the same literals. Callers vary two inputs, the spatial flag and the extra
// information text, since these decide whether the tracking status and rotation appear and whether
// the conversion fails. Tests that look at handles read the outstanding count before the response
// exists and compare it again after the conversion.
std::shared_ptr<const AR::VelaTrackerLocalizationResponseData> SampleResponse(bool spatial, std::string extraInfo) {
    auto frame = std::make_shared<AR::InputFrameData>();
    frame->timestamp = 100.25;
    frame->hasSpatialInformation = spatial;
    frame->trackingStatus = AR::MotionTrackingStatus::Tracking;
    frame->cameraParameters.size = {640, 480};
    frame->cameraParameters.focalLength = {500.5f, 501.5f};
    frame->cameraParameters.principalPoint = {320.25f, 240.75f};
    auto data = std::make_shared<AR::VelaTrackerLocalizationResponseData>();
    data->frame = frame;
    data->acceleration = AR::AccelerometerResult{0.1f, 0.2f, 0.3f, 100.2};
    data->location = AR::LocationResult{31.2, 121.5, 7, 3, 4, true, true, true};
    data->status = AR::VelaTrackerLocalizationStatus::Found;
    AR::Matrix44F pose;
    // Sixteen different values make a transposed or shifted matrix visible: element 12 is 12.5,
    // while a transposed copy would hold 3.5 there.
    for (std::size_t i = 0; i < 16; ++i) pose.data[i] = static_cast<float>(i) + 0.5f;
    data->instances = {AR::VelaTrackerBlockInstance("b-1", "中庭", pose)};
    data->serverResponseDuration = Tessel::Optional<double>::CreateSome(0.4);
    data->serverCalculationDuration = Tessel::Optional<double>::CreateSome(0.1);
    data->extraInfo = std::move(extraInfo);
    return data;
}

class ResolveDataFromResponseTest : public ::testing::Test {
protected:
    Engine::EngineScope engine;
};

TEST_F(ResolveDataFromResponseTest, CopiesFrameReadingsAndAnswerAndReleasesTheHandles) {
    // Taken as a baseline, so the later comparison does not depend on how many handles are
    // outstanding already.
    const auto frames = AR::HandleDiagnostics::Outstanding(AR::HandleKind::InputFrame);
    const auto cameras = AR::HandleDiagnostics::Outstanding(AR::HandleKind::CameraParameters);
    const AR::VelaTrackerLocalizationResponse response(SampleResponse(true, R"({"rotate":90,"locTotal":80})"));

    const Data::ResolveData record = ResolveDataFromResponse(response);

    // The response is still in scope here, so an equal count means the conversion itself gave back
    // what it took, not the response's destructor.
    EXPECT_EQ(AR::HandleDiagnostics::Outstanding(AR::HandleKind::InputFrame), frames);
    EXPECT_EQ(AR::HandleDiagnostics::Outstanding(AR::HandleKind::CameraParameters), cameras);
    ASSERT_TRUE(record.frameInput.has_value());
    EXPECT_EQ(record.frameInput->timestamp, 100.25);
    EXPECT_EQ(record.frameInput->vioStatus,
              Tessel::Optional<AR::MotionTrackingStatus>::CreateSome(AR::MotionTrackingStatus::Tracking));
    EXPECT_EQ(record.frameInput->widthRaw, 640);
    EXPECT_EQ(record.frameInput->focalLengthRaw, (std::array<float, 2>{500.5f, 501.5f}));
    EXPECT_EQ(record.frameInput->rotation, Tessel::Optional<std::int32_t>::CreateSome(90));
    // A rotation of 90 swaps the sides, so the 640x480 frame becomes 480 wide.
    EXPECT_EQ(record.frameInput->widthRotated, Tessel::Optional<std::int32_t>::CreateSome(480));
    ASSERT_TRUE(record.deviceInput.has_value());
    EXPECT_EQ(record.deviceInput->frameTimestamp, 100.25);
    // A missing reading would give the default object, whose y differs from 0.2, so this also
    // fails when nothing was copied.
    EXPECT_EQ(record.deviceInput->accelerometer.ValueOrDefault({}).y, 0.2f);
    EXPECT_TRUE(record.deviceInput->location.OnSome());
    ASSERT_TRUE(record.response.has_value());
    EXPECT_EQ(record.response->status, AR::VelaTrackerLocalizationStatus::Found);
    ASSERT_EQ(record.response->instances.size(), 1u);
    EXPECT_EQ(record.response->instances[0].blockId, "b-1");
    EXPECT_EQ(record.response->instances[0].name, "中庭");
    EXPECT_EQ(record.response->instances[0].pose[12], 12.5f);  // storage order kept
    EXPECT_EQ(record.response->serverResponseDuration, Tessel::Optional<double>::CreateSome(0.4));
    EXPECT_EQ(record.response->extraInfo, R"({"rotate":90,"locTotal":80})");
    EXPECT_TRUE(record.ExtraInfoString().OnSome());
    // The tracker's answer fills neither section; they stay empty until the caller assigns them.
    EXPECT_FALSE(record.device.has_value());
    EXPECT_FALSE(record.request.has_value());
}

TEST_F(ResolveDataFromResponseTest, FrameWithoutSpatialInformationHasNoTrackingStatus) {
    const AR::VelaTrackerLocalizationResponse response(SampleResponse(false, ""));
    const Data::ResolveData record = ResolveDataFromResponse(response);
    // The sample frame still says Tracking; the spatial flag alone makes the status absent.
    EXPECT_TRUE(record.frameInput->vioStatus.OnNone());
    // Empty extra information gives no rotation at all, which is different from a rotation of 0.
    EXPECT_TRUE(record.frameInput->rotation.OnNone());
}

TEST_F(ResolveDataFromResponseTest, BadExtraInformationIsKeptUnparsedAndTheHandlesAreReleased) {
    const auto frames = AR::HandleDiagnostics::Outstanding(AR::HandleKind::InputFrame);
    const AR::VelaTrackerLocalizationResponse response(SampleResponse(true, "[not an object"));
    const Data::ResolveData record = ResolveDataFromResponse(response);
    ASSERT_TRUE(record.response);
    EXPECT_EQ(record.response->extraInfo, "[not an object");
    EXPECT_EQ(AR::HandleDiagnostics::Outstanding(AR::HandleKind::InputFrame), frames);
}

}  // namespace
}  // namespace Tessel::Vela::Validation
