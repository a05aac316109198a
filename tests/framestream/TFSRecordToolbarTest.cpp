// The record toolbar: a recording gives a stream and a sidecar with one entry per frame, the events
// in order, the clock and its colours, the sensors it samples, teardown and failures.
#include "RecordToolbarFixture.h"

#include "ar/tfs/TfsReader.h"
#include "framestream/record/RecordClock.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"

#include "ar/session/DiagnosticsController.h"

#include <gmock/gmock.h>

#include <optional>

namespace Tessel::Vela::Validation::Testing {
namespace {

using ::testing::ElementsAre;

Data::FrameData ReadSidecar(const std::filesystem::path& path) {
    return Data::FromRecordJson<Data::FrameData>(Tessel::Testing::ReadWholeFile(path));
}

class RecordingWithSensors : public RecordToolbarTest {
protected:
    // The sensors are given their values before the toolbar starts, so every recorded frame finds
    // a reading. "walks" is not created here; the recording has to make it.
    void SetUp() override {
        MapScene::LocationService::SetEnabledByUser(true);
        MapScene::LocationService::SetFix(MapScene::LocationFix{31.5f, 121.25f, 12.0f, 4.0f, 6.0f, 1.0});
        AR::Accelerometer::SetDeviceProvider([] {
            return Tessel::Optional<AR::AccelerometerResult>::CreateSome({0.25f, -9.75f, 0.5f, 7.0});
        });
        MakeSession();
        MakeToolbar();
        toolbar->Setup(session);
        toolbar->SavePath = (folder / "walks").string();
        toolbar->FileName = "walk1.tfs";
        // Added before the first frame step. The toolbar asks once while it starts, and a handler
        // added after Run would miss the request.
        toolbar->RequestPermission.Add([this](MapScene::LocationManager* locations) {
            ++permissionRequests;
            locations->SetLocationPermission(true);
        });
        Run(2);  // the toolbar starts, the session becomes Ready
    }
    int permissionRequests = 0;
};

TEST_F(RecordingWithSensors, GivesTheStreamAndASidecarEntryPerRecordedFrame) {
    EXPECT_EQ(permissionRequests, 1);
    start->Click();
    Run(12);
    stop->Click();
    RunUntilFinished();
    EXPECT_THAT(events, ElementsAre("status:on", "status:off", "finish:ok"));

    const auto stream = folder / "walks" / "walk1.tfs";
    AR::Tfs::TfsReader reader(stream);
    const Data::FrameData sidecar = ReadSidecar(folder / "walks" / "walk1.tfs.json");
    // A few of the twelve pushed frames may fall outside the recording, so only a lower bound is
    // set here. The count that has to match exactly is the one between stream and sidecar.
    ASSERT_GT(reader.frameCount(), 8u);
    ASSERT_EQ(sidecar.deviceInput.size(), reader.frameCount());
    for (std::size_t i = 0; i < reader.frameCount(); ++i) {
        const Data::DeviceInput& entry = sidecar.deviceInput[i];
        EXPECT_DOUBLE_EQ(entry.frameTimestamp, reader.ReadFrame(i).timestamp);
        ASSERT_TRUE(entry.location.OnSome());
        EXPECT_DOUBLE_EQ(entry.location.Value().latitude, 31.5);
        EXPECT_DOUBLE_EQ(entry.location.Value().verticalAccuracy, 6.0);
        ASSERT_TRUE(entry.accelerometer.OnSome());
        EXPECT_FLOAT_EQ(entry.accelerometer.Value().y, -9.75f);
    }
    EXPECT_EQ(sidecar.device->vioDevice, "Manual");
    EXPECT_FALSE(toolbar->IsRecording());
    EXPECT_EQ(toolbar->RecordTime(), 0.0f);
}

// The start time cannot be predicted, so only the length of the name is compared: 23 characters of
// date and time plus ".tfs" make 27. The sidecar appends ".json" to the full stream name.
TEST_F(RecordingWithSensors, WithoutAFileNameTheRecordingIsNamedAfterItsStartTime) {
    toolbar->FileName.clear();
    toolbar->Record(true);
    Run(3);
    toolbar->Record(false);
    RunUntilFinished();
    const auto names = Tessel::Testing::FolderEntries(folder / "walks");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], names[0] + ".json");
    EXPECT_EQ(names[0].size(), std::string("yyyy-MM-dd_HH-mm-ss.fff.tfs").size());
}

TEST_F(RecordingWithSensors, NoAccelerometerReadingsOnAHeadMountedDisplay) {
    // Discards the session and toolbar from SetUp, whose pointers are stale until the calls below
    // replace them. The events are cleared as well, so that RunUntilFinished waits for this
    // recording.
    Engine::Reset();
    events.clear();
    MakeSession();
    source->HeadMounted = true;
    MakeToolbar();
    toolbar->Setup(session);
    toolbar->SavePath = folder.path().string();
    toolbar->FileName = "hmd.tfs";
    Run(2);
    toolbar->Record(true);
    Run(4);
    toolbar->Record(false);
    RunUntilFinished();
    const Data::FrameData sidecar = ReadSidecar(folder / "hmd.tfs.json");
    ASSERT_FALSE(sidecar.deviceInput.empty());
    for (const auto& entry : sidecar.deviceInput) EXPECT_TRUE(entry.accelerometer.OnNone());
}

TEST_F(RecordingWithSensors, TearingDownWhileRecordingWritesTheSidecarAtOnce) {
    toolbar->Record(true);
    Run(5);
    // No frame is stepped after this, so the sidecar has to be complete when the call returns.
    // `toolbar` must not be used from here on.
    Engine::DestroyImmediate(toolbar->gameObject());
    const Data::FrameData sidecar = ReadSidecar(folder / "walks" / "walk1.tfs.json");
    EXPECT_GE(sidecar.deviceInput.size(), 4u);
}

TEST_F(RecordToolbarTest, StoppingWithoutAStartReportsStopAndFailureAtOnce) {
    MakeSession();
    MakeToolbar();
    toolbar->Setup(session);
    toolbar->SavePath = folder.path().string();
    Run(2);
    // Switched on by hand, so that the last check can show that stopping turns the recorder off
    // even when no recording was started.
    recorder->SetEnabled(true);
    toolbar->Record(false);
    EXPECT_THAT(events, ElementsAre("status:off", "finish:fail"));
    EXPECT_FALSE(recorder->enabled());
}

// A start the toolbar cannot file is refused with its reason and writes nothing: before the toolbar
// has started (no folder yet: the stream would go to the file-system root), or into a folder that is
// not a full path (it would go beside the working folder).
TEST_F(RecordToolbarTest, AStartThatCannotBeFiledIsRefusedAndWritesNothing) {
    const struct {
        const char* name;
        bool started;
        std::string savePath;
        const char* reason;
    } cases[] = {
        {"before the start", false, "", "before the toolbar has started"},
        {"empty folder", true, "", "must be a full path"},
        {"relative folder", true, "walks", "must be a full path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeSession();
        MakeToolbar();
        toolbar->Setup(session);
        std::vector<std::string> refusals;
        toolbar->RecordRefused.Add([&refusals](const std::string& reason) { refusals.push_back(reason); });
        if (c.started) Run(2);
        toolbar->SavePath = c.savePath;
        toolbar->Record(true);
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_NE(refusals[0].find(c.reason), std::string::npos) << refusals[0];
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(recorder->enabled());
        EXPECT_FALSE(toolbar->IsRecording());
        EXPECT_EQ(recorder->FilePath, "");
        // The overlay tells the user, not only the log.
        const auto shown = session->Diagnostics()->VisibleMessages();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().text, TFSRecordToolbar::RefusedTip);
        Run(3);
        EXPECT_FALSE(recorder->enabled());
        Engine::Reset();
        events.clear();
    }
}

TEST_F(RecordingWithSensors, TheStartButtonCannotBePressedWhileRecordingAndTheFinishedRecordingStaysDescribed) {
    EXPECT_TRUE(start->IsInteractable());
    start->Click();
    EXPECT_TRUE(toolbar->IsRecording());
    EXPECT_FALSE(start->IsInteractable());
    EXPECT_EQ(toolbar->CurrentFileName(), "walk1.tfs");
    start->Click();  // refused by the button: the running recording keeps its sidecar
    EXPECT_THAT(events, ElementsAre("status:on"));
    Run(6);
    stop->Click();
    EXPECT_TRUE(start->IsInteractable());
    ASSERT_TRUE(toolbar->LastRecording().has_value());
    EXPECT_EQ(toolbar->LastRecording()->streamPath, (folder / "walks" / "walk1.tfs").string());
    EXPECT_GE(toolbar->LastRecording()->frames, 4u);
    EXPECT_GT(toolbar->LastRecording()->seconds, 0.05);
    EXPECT_FALSE(toolbar->LastRecording()->sidecarWritten.has_value());  // on its way
    RunUntilFinished();
    EXPECT_EQ(toolbar->LastRecording()->sidecarWritten, std::optional<bool>(true));
    EXPECT_EQ(ReadSidecar(folder / "walks" / "walk1.tfs.json").deviceInput.size(), toolbar->LastRecording()->frames);
}

TEST_F(RecordToolbarTest, ASidecarThatCannotBeWrittenReportsFailure) {
    MakeSession();
    MakeToolbar();
    toolbar->Setup(session);
    // A plain file stands where the save folder should be, so the folder cannot be made. The start
    // and stop are still reported as usual; only the final event tells of the failure.
    Tessel::Testing::WriteWholeFile(folder / "occupied", "a file, not a folder");
    toolbar->SavePath = (folder / "occupied").string();
    Run(2);
    toolbar->Record(true);
    Run(3);
    toolbar->Record(false);
    RunUntilFinished();
    EXPECT_THAT(events, ElementsAre("status:on", "status:off", "finish:fail"));
}

TEST_F(RecordToolbarTest, SetupWithoutARecorderDisablesTheToolbar) {
    MakeSession(/*withRecorder=*/false);
    MakeToolbar();
    // Caught by hand instead of with EXPECT_THROW, because the message is checked too.
    try {
        toolbar->Setup(session);
        FAIL() << "Setup accepted a session without a recorder";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "TFSRecordToolbar disabled: ARSession or FrameRecorder not found");
    }
    EXPECT_FALSE(toolbar->gameObject()->activeSelf());
    EXPECT_FALSE(toolbar->ready());
}

TEST_F(RecordToolbarTest, ClockTurnsYellowAfterEightMinutesAndRedAfterTen) {
    MakeSession();
    MakeToolbar();
    toolbar->Setup(session);
    toolbar->SavePath = folder.path().string();
    Run(2);
    // With one second per step, 601 steps reach the last mark; at 60 steps per second it would
    // take 36,060.
    Engine::FrameLoop::SetStepSeconds(1.0);
    toolbar->Record(true);
    const Engine::Color yellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
    const struct {
        int seconds;
        const char* text;
        Engine::Color colour;
    } marks[] = {{480, "08:00", Engine::Color::White()},
                 {481, "08:01", yellow},
                 {600, "10:00", yellow},
                 {601, "10:01", {1, 0, 0, 1}}};
    int at = 0;
    for (const auto& mark : marks) {
        // `at` carries over from mark to mark, so each round steps only the difference, such as a
        // single step from 480 to 481.
        for (; at < mark.seconds; ++at) Engine::FrameLoop::Step();
        EXPECT_EQ(time->text(), mark.text);
        // Red is 1 in white, yellow and red alike, so green and blue are enough to tell them
        // apart.
        EXPECT_EQ(time->color.g, mark.colour.g) << mark.text;
        EXPECT_EQ(time->color.b, mark.colour.b) << mark.text;
        EXPECT_NEAR(toolbar->RecordTime(), mark.seconds, 1e-3);
    }
    toolbar->Record(false);
    // Puts the usual step length back, since it is set on the frame loop and not on this test's
    // objects.
    Engine::FrameLoop::SetStepSeconds(1.0 / 60.0);
}

// Fractions are cut, not rounded: 5999.5 is 99 minutes and 59 seconds. 6001 is 100 minutes and 1
// second, and the minutes simply take a third digit.
TEST(RecordClockTest, MinutesGrowPastTwoDigits) {
    EXPECT_EQ(RecordClock::Text(0.99), "00:00");
    EXPECT_EQ(RecordClock::Text(5999.5), "99:59");
    EXPECT_EQ(RecordClock::Text(6001), "100:01");
}

}  // namespace
}  // namespace Tessel::Vela::Validation::Testing
