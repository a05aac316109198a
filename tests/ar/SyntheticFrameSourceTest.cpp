// The live synthetic walk: frames on the timestamp grid, skipped when the loop is slow, and the same
// poses and intrinsics as the synthetic recordings.
#include "ar/synth/SyntheticFrameSource.h"

#include "SessionFixture.h"

#include <gtest/gtest.h>

namespace Tessel::AR::Testing {
namespace {

class SyntheticFrameSourceTest : public SessionTest {};

TEST_F(SyntheticFrameSourceTest, FramesFollowTheTimestampGridAndSkipWhatTheLoopMissed) {
    ARSession* session = MakeSession();
    auto* walk = AddChild<Synth::SyntheticFrameSource>("Walk");
    walk->Options.width = 32;
    walk->Options.height = 24;
    walk->Options.framesPerSecond = 10;
    auto* filter = AddChild<RecordingFilter>("Filter");
    Engine::FrameLoop::SetStepSeconds(1.0 / 60.0);
    for (int i = 0; i < 61; ++i) Engine::FrameLoop::Step();
    ASSERT_EQ(session->State(), SessionState::Running);
    ASSERT_FALSE(filter->timestamps.empty());
    for (std::size_t i = 1; i < filter->timestamps.size(); ++i) {
        const double steps = (filter->timestamps[i] - walk->Options.startTimestamp) * 10.0;
        EXPECT_NEAR(steps, std::round(steps), 1e-9);  // on the grid
        EXPECT_GT(filter->timestamps[i], filter->timestamps[i - 1]);
    }
    EXPECT_LE(filter->timestamps.size(), 11u);  // at most one frame per tenth of a second

    // A slow loop: one step of half a second skips the frames in between.
    const std::size_t before = filter->timestamps.size();
    Engine::FrameLoop::SetStepSeconds(0.5);
    Engine::FrameLoop::Step();
    Engine::FrameLoop::SetStepSeconds(1.0 / 60.0);
    ASSERT_EQ(filter->timestamps.size(), before + 1);
    EXPECT_NEAR(filter->timestamps.back() - filter->timestamps[before - 1], 0.5, 0.1 + 1e-9);
}

TEST_F(SyntheticFrameSourceTest, AFrameIsTheRecordingsPoseAndPictureOfItsMoment) {
    Synth::SyntheticFrameSource& walk =
        *Engine::GameObject::Create("Walk")->AddComponent<Synth::SyntheticFrameSource>();
    walk.Options.width = 40;
    walk.Options.height = 30;
    walk.Options.framesPerSecond = 20;
    const std::shared_ptr<const InputFrameData> frame = walk.RenderFrame(8);
    EXPECT_DOUBLE_EQ(frame->timestamp, walk.Options.startTimestamp + 0.4);
    EXPECT_EQ(frame->trackingStatus, MotionTrackingStatus::Tracking);
    EXPECT_EQ(walk.RenderFrame(1)->trackingStatus, MotionTrackingStatus::Limited);
    const Pose expected = Synth::SyntheticRecording::MapFromTracking(walk.Path).Inverse() * walk.Path.At(0.4);
    EXPECT_NEAR(glm::distance(frame->cameraPose.position, expected.position), 0.0f, 1e-5f);
    EXPECT_EQ(frame->cameraParameters.size, glm::ivec2(40, 30));
    ASSERT_TRUE(frame->image);
    const std::vector<std::uint8_t> same = walk.Room.Render(walk.MapPoseOf(8), frame->cameraParameters, 1);
    const auto pixels = frame->image->Rgb();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), same.begin(), same.end()));
    EXPECT_EQ(Synth::SyntheticFrameSource::TimestampsOf(walk.Options, 1.0).size(), 21u);
}

}  // namespace
}  // namespace Tessel::AR::Testing
