// Recording a session's frames and playing them back: what comes back, seeking, a cut recording,
// the sidecar rules of playback with a filter that needs recorded sensor readings.
#include "SessionFixture.h"

#include "ar/sensors/Accelerometer.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/recording/FramePlayer.h"
#include "ar/recording/FrameRecorder.h"
#include "ar/recording/FrameStreamSidecar.h"
#include "ar/tfs/TfsReader.h"
#include "engine/platform/Application.h"
#include "base/AtomicFile.h"
#include "engine/scene/Time.h"
#include "framestream/record/FrameData.h"
#include "support/StepUntil.h"

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <thread>

using Tessel::Testing::StepUntil;

namespace Tessel::AR {
namespace {

namespace Data = Vela::Validation::Data;
using Testing::MakeFrame;
using Testing::RecordingFilter;
using Testing::TestFolder;

// Runs the routine of PreLoadFrameMeta on a component of its own.
class RoutineHost : public Engine::Component {};

class RecordPlaybackTest : public Testing::SessionTest {
protected:
    // Records `count` frames made by MakeFrame through a session into `path`.
    void Record(const std::filesystem::path& path, int count) {
        ARSession* session = MakeSession("Recording");
        auto* camera = AddChild<ManualFrameSource>("Camera");
        auto* recorder = AddChild<FrameRecorder>("FrameRecorder");
        // The picker has to be told to use the recorder before the first step, because the session
        // is assembled during that step.
        session->Picker()->FrameRecorder = SingleSelection::FirstAvailableActiveChild;
        recorder->FilePath = path.string();
        recorder->QueueCapacity = 64;  // frames come faster than in real time here
        // An enabled recorder would start by itself once the session is ready. Keeping it off
        // through the first step lets the switch below be the moment recording starts, which the
        // assertion then checks at once.
        recorder->SetEnabled(false);
        Engine::FrameLoop::Step();
        recorder->SetEnabled(true);
        // A failed ASSERT leaves this helper but not the calling test, which would carry on
        // without a complete recording.
        ASSERT_TRUE(recorder->IsRecording());
        for (int i = 0; i < count; ++i) {
            camera->Push(MakeFrame(i));
            // One step per push lets the session handle a frame before the next one arrives.
            Engine::FrameLoop::Step();
        }
        // Disabling the recorder ends the recording. The count is compared afterwards, so a frame
        // lost between the queue and the file would show up here.
        recorder->SetEnabled(false);
        EXPECT_FALSE(recorder->IsRecording());
        EXPECT_EQ(recorder->recordedFrames(), static_cast<std::uint32_t>(count));
        // The recording session must be gone before a playback session is made. The sessionObject
        // pointer is stale from here until the next MakeSession sets it, and states is emptied so
        // that it holds the next session's changes alone.
        Engine::DestroyImmediate(sessionObject);
        states.clear();
    }

    // A playback session: the player is its only source; `filter` gets the frames.
    FramePlayer* MakePlayback(const std::filesystem::path& path, bool needsSidecar = false) {
        // Assembles the session but does not start playback: the path is merely stored here, so a
        // missing or damaged file shows up when the test calls Play or PreLoadFrameMeta.
        ARSession* session = MakeSession("Playback");
        player = AddChild<FramePlayer>("FramePlayer");
        filter = AddChild<RecordingFilter>("Filter");
        filter->NeedsSidecar = needsSidecar;
        session->Picker()->FramePlayer = SingleSelection::FirstAvailableActiveChild;
        player->FilePath = path.string();
        session->FrameChange.Add([this](const OutputFrame& output, const glm::quat&) {
            // inputFrame() takes a new handle on top of the output frame's own, so the callback
            // has to release it once the data is copied.
            InputFrame input = output.inputFrame();
            // A copy: keeping the session's frame itself would hold one of its buffers.
            played.push_back(std::make_shared<const InputFrameData>(*input.shared()));
            input.Release();
        });
        // This step assembles the session; the check after it makes sure the player really was
        // picked as the frame source.
        Engine::FrameLoop::Step();
        EXPECT_EQ(session->Assembly()->FrameSource.Get(), player);
        return player;
    }

    // These point to components below sessionObject and are not owned here. They are valid until
    // that object is destroyed, and the next MakePlayback replaces them.
    FramePlayer* player = nullptr;
    RecordingFilter* filter = nullptr;
    std::vector<std::shared_ptr<const InputFrameData>> played;
};

TEST_F(RecordPlaybackTest, PlaybackGivesBackTimestampsPosesAndIntrinsicsExactlyAndImagesWithinJpegTolerance) {
    TestFolder folder;
    const auto path = folder / "walk.tfs";
    constexpr int frames = 8;
    Record(path, frames);

    MakePlayback(path);
    ASSERT_TRUE(player->Play());
    // Length runs from the first timestamp to the last, so eight frames give seven intervals of
    // 1/30 s, about 0.233 s. The 40 steps below cover about 0.667 s, so playback reaches the end
    // and stops without a call to Stop.
    EXPECT_NEAR(player->Length(), 7.0f / 30.0f, 1e-5f);
    Engine::FrameLoop::Run(40);  // 1/60 s per step: twice the stream's length
    EXPECT_FALSE(player->IsPlaying());
    ASSERT_EQ(played.size(), static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        SCOPED_TRACE(i);
        const auto recorded = MakeFrame(i);
        const InputFrameData& back = *played[static_cast<std::size_t>(i)];
        // Numbers must survive the file bit for bit, hence plain equality even for floating point.
        // MakeFrame varies the pose and focal length with i and marks frame 0 as Limited, so a
        // swapped or repeated frame would not match. Pictures go through lossy JPEG and get a mean
        // tolerance below 3 levels.
        EXPECT_EQ(back.timestamp, recorded->timestamp);
        EXPECT_EQ(back.cameraPose, recorded->cameraPose);
        EXPECT_EQ(back.trackingStatus, recorded->trackingStatus);
        EXPECT_EQ(back.hasSpatialInformation, recorded->hasSpatialInformation);
        EXPECT_EQ(back.cameraParameters, recorded->cameraParameters);
        ASSERT_TRUE(back.image);
        EXPECT_LT(Testing::MeanAbsoluteDifference(back.image->Rgb(), recorded->image->Rgb()), 3.0);
    }
    EXPECT_THAT(filter->timestamps, ::testing::SizeIs(frames));
}

TEST_F(RecordPlaybackTest, ARecorderPathRelativeToThePersistentDataFolder) {
    TestFolder folder;
    Engine::Application::SetPersistentDataPath(folder.path());
    ARSession* session = MakeSession();
    auto* camera = AddChild<ManualFrameSource>("Camera");
    auto* recorder = AddChild<FrameRecorder>("FrameRecorder");
    session->Picker()->FrameRecorder = SingleSelection::FirstAvailableActiveChild;
    // The path and its type must be set before the step below, since recording starts within it.
    // The test does not create the subfolders, so that is left to the recorder.
    recorder->FilePath = "VelaStudio/FrameStream/a.tfs";
    recorder->FilePathType = PathType::PersistentDataPath;
    Engine::FrameLoop::Step();  // enabled before Ready: starts at Ready
    ASSERT_TRUE(recorder->IsRecording());
    camera->Push(MakeFrame(0));
    Engine::FrameLoop::Step();
    // Stops the recording before the reader opens the same file.
    recorder->SetEnabled(false);
    const Tfs::TfsReader reader(folder / "VelaStudio/FrameStream/a.tfs");
    EXPECT_EQ(reader.frameCount(), 1u);
    EXPECT_EQ(reader.header().frameSourceName, "Manual");
}

TEST_F(RecordPlaybackTest, ARecorderWithoutPathRecordsNothingAndSaysWhy) {
    Engine::LogCapture log;
    ARSession* session = MakeSession();
    AddChild<ManualFrameSource>("Camera");
    auto* recorder = AddChild<FrameRecorder>("FrameRecorder");
    session->Picker()->FrameRecorder = SingleSelection::FirstAvailableActiveChild;
    // The recorder is enabled and picked but has no path, so the start attempted in this step must
    // fail with a logged error instead of a file in some default place.
    Engine::FrameLoop::Step();
    EXPECT_FALSE(recorder->IsRecording());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "no FilePath"));
}

TEST_F(RecordPlaybackTest, SeekingWhilePausedShowsTheFrameAtThatTimeAndPlayGoesOnFromThere) {
    TestFolder folder;
    const auto path = folder / "seek.tfs";
    Record(path, 10);
    MakePlayback(path);
    ASSERT_TRUE(player->Play());
    Engine::FrameLoop::Step();
    player->Pause();
    // Drops what the first step of playback delivered, so the counts below cover the seek alone.
    played.clear();
    // Frame 5 lies at 5/30 s. The extra millisecond puts the target just past it, so float
    // rounding cannot select frame 4.
    player->Seek(5.0f / 30.0f + 0.001f);
    // Three steps must still give one frame: a seek while paused shows its picture once instead of
    // repeating it at each step. Time stays at the requested value and does not snap to the
    // frame's timestamp.
    Engine::FrameLoop::Run(3);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0]->timestamp, MakeFrame(5)->timestamp);
    EXPECT_NEAR(player->Time(), 5.0f / 30.0f + 0.001f, 1e-6f);

    ASSERT_TRUE(player->Play());
    // Four steps move the time from about 0.168 s to 0.234 s, past frame 6 at 0.2 s. It must come
    // directly after frame 5, neither repeating that one nor skipping ahead.
    Engine::FrameLoop::Run(4);
    ASSERT_GE(played.size(), 2u);
    EXPECT_EQ(played[1]->timestamp, MakeFrame(6)->timestamp);

    // A seek past the end is clamped to the length, here 9/30 = 0.3 s.
    player->Seek(100.0f);
    EXPECT_FLOAT_EQ(player->Time(), player->Length());
    player->Stop();
    EXPECT_EQ(player->Time(), 0.0f);
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(RecordPlaybackTest, TimeFollowsTheFrameLoopClockWhilePlayingAndStandsStillWhilePaused) {
    TestFolder folder;
    const auto path = folder / "clock.tfs";
    Record(path, 30);
    MakePlayback(path);
    ASSERT_TRUE(player->Play());
    // Twelve steps of 1/60 s make 0.2 s, well inside the 29/30 s stream, so the end cannot be what
    // holds the time still after Pause.
    Engine::FrameLoop::Run(12);  // 0.2 s
    EXPECT_NEAR(player->Time(), 0.2f, 1e-4f);
    player->Pause();
    Engine::FrameLoop::Run(12);
    EXPECT_NEAR(player->Time(), 0.2f, 1e-4f);
}

TEST_F(RecordPlaybackTest, ARecordingCutShortPlaysUpToItsLastWholeFrame) {
    TestFolder folder;
    const auto path = folder / "cut.tfs";
    Record(path, 6);
    std::uint64_t lastFrame = 0;
    {
        // The block closes the reader before the file is resized. Index 5 is the last of the six
        // frames.
        const Tfs::TfsReader whole(path);
        lastFrame = whole.index()[5].frameOffset;
    }
    // Keeps the first 100 bytes of the last frame and drops the rest of the file. The player must
    // then recover the five whole frames before it, numbers 0 to 4, and report that it did so.
    std::filesystem::resize_file(path, lastFrame + 100);

    MakePlayback(path);
    ASSERT_TRUE(player->Play());
    EXPECT_TRUE(player->IsRecovered());
    EXPECT_EQ(player->FrameCount(), 5u);
    Engine::FrameLoop::Run(30);
    ASSERT_EQ(played.size(), 5u);
    EXPECT_EQ(played.back()->timestamp, MakeFrame(4)->timestamp);
}

TEST_F(RecordPlaybackTest, PlayingAMissingFileFailsAndPostsTheFailureOnTheOverlay) {
    TestFolder folder;
    const auto path = folder / "missing.tfs";
    MakePlayback(path);
    EXPECT_FALSE(player->Play());
    // Play reports the failure twice over: by its return value to the caller, and as one overlay
    // message with the full path for whoever is looking at the screen.
    const auto messages = player->session()->Diagnostics()->VisibleMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "tessel.FramePlayer fail to start with file: " + path.string());
}

TEST_F(RecordPlaybackTest, PlaybackThatNeedsASidecarAndHasNoneFailsWithoutCallingBack) {
    TestFolder folder;
    const auto path = folder / "nosidecar.tfs";
    Record(path, 3);
    MakePlayback(path, /*needsSidecar=*/true);
    auto* host = sessionObject->AddComponent<RoutineHost>();
    Engine::LogCapture log;
    bool calledBack = false;
    host->StartCoroutine(player->PreLoadFrameMeta([&] { calledBack = true; }));
    // The callback is not expected, so the wait is for the error line. Waiting for calledBack
    // would use up the whole two seconds.
    StepUntil([&] { return log.Contains(Engine::LogLevel::Error, "not found"); });

    EXPECT_FALSE(calledBack);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "loading " + FrameStreamSidecar::PathFor(path).string() + "..."));
    EXPECT_FALSE(log.Contains("load completed"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "sidecar not found"));
    // Play refuses too, and says so on the overlay.
    EXPECT_FALSE(player->Play());
    // One message in total, after both the failed preload and the refused Play.
    EXPECT_EQ(player->session()->Diagnostics()->VisibleMessages().size(), 1u);
}

// The option forgives a sidecar that is absent, not one that exists and can't be parsed. The third
// case cuts the JSON off after a key to get such a file.
TEST_F(RecordPlaybackTest, AllowMissingSidecarPlaysWithoutReadingsButNotPastAnUnreadableSidecar) {
    struct Case {
        const char* name;
        bool allow;
        const char* sidecar;  // nullptr: none on disk
        bool plays;
    };
    const Case cases[] = {
        {"missing, not allowed", false, nullptr, false},
        {"missing, allowed", true, nullptr, true},
        {"corrupt, allowed", true, "{\"name\": ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const auto path = folder / "crashed.tfs";
        Record(path, 3);
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the preload looks for it.
        if (c.sidecar) std::ofstream(FrameStreamSidecar::PathFor(path)) << c.sidecar;
        MakePlayback(path, /*needsSidecar=*/true);
        player->AllowMissingSidecar = c.allow;
        auto* host = sessionObject->AddComponent<RoutineHost>();
        Engine::LogCapture log;
        bool calledBack = false;
        host->StartCoroutine(player->PreLoadFrameMeta([&] { calledBack = true; }));
        // Cases that play end the wait through the callback, the others through an error line, so
        // neither has to sit out the time limit.
        StepUntil([&] { return calledBack || log.Contains(Engine::LogLevel::Error, ""); });
        EXPECT_EQ(calledBack, c.plays);
        // Play must agree with the preload: it starts where the callback came and refuses where it
        // did not.
        EXPECT_EQ(player->Play(), c.plays);
        if (c.plays) {
            EXPECT_TRUE(log.Contains(Engine::LogLevel::Info,
                                     "the sidecar '" + FrameStreamSidecar::PathFor(path).string() + "' is missing"));
            Engine::FrameLoop::Run(20);
            // The filter is still told about each of the three frames, with an empty value, so it
            // can tell that a frame has no readings from not being called at all.
            ASSERT_EQ(filter->readings.size(), 3u);
            for (const Tessel::Optional<SensorReadings>& readings : filter->readings) EXPECT_TRUE(readings.OnNone());
            EXPECT_TRUE(player->CurrentSensorReadings().OnNone());
            EXPECT_TRUE(player->RecordedPlatform().OnNone());
        } else {
            EXPECT_EQ(player->session()->Diagnostics()->VisibleMessages().size(), 1u);
        }
        // Ends this case's session while its folder still exists, and empties the lists the
        // fixture's callbacks append to, so the next case starts afresh.
        Engine::DestroyImmediate(sessionObject);
        states.clear();
        played.clear();
    }
}

TEST_F(RecordPlaybackTest, WithItsSidecarPlaybackReplaysTheRecordedReadingsPerFrame) {
    TestFolder folder;
    const auto path = folder / "sensors.tfs";
    Record(path, 4);
    std::vector<SensorReadings> entries;
    Data::FrameData sidecar(true);
    // Save below is given just the folder, so the name set here is what ties the sidecar to its
    // recording.
    sidecar.SetName(path.filename().string());
    sidecar.application->platform = Engine::RuntimePlatform::Android;
    sidecar.device = Data::Device("ARCore");
    for (int i = 0; i < 4; ++i) {
        SensorReadings entry;
        // Readings carry the timestamp of the frame they belong to, made by the same MakeFrame as
        // the recording, so the two sides match exactly.
        entry.frameTimestamp = MakeFrame(i)->timestamp;
        // Frame 2 gets no accelerometer value and frame 1 alone gets a location. A replay that
        // carried the previous reading over into a gap would fail the comparison at frame 2.
        if (i != 2)
            entry.accelerometer = AccelerometerResult{0.1f * static_cast<float>(i), -1.0f, 0.0f, entry.frameTimestamp};
        if (i == 1) entry.location = LocationResult{31.0, 121.0, 5.0, 3.0, 4.0, true, true, true};
        entries.push_back(entry);
        sidecar.Add(Data::DeviceInput(entry.frameTimestamp, entry.accelerometer, entry.location));
    }
    sidecar.Save(folder.path());

    MakePlayback(path, /*needsSidecar=*/true);
    auto* host = sessionObject->AddComponent<RoutineHost>();
    Engine::LogCapture log;
    bool calledBack = false;
    host->StartCoroutine(player->PreLoadFrameMeta([&] { calledBack = true; }));
    StepUntil([&] { return calledBack; });
    ASSERT_TRUE(calledBack);
    const auto lines = log.lines();
    const auto loading = std::find_if(lines.begin(), lines.end(),
                                      [](const Engine::LogLine& line) { return line.text.starts_with("loading "); });
    ASSERT_NE(loading, lines.end());
    // The completion message must be the very next log line, so nothing else may be logged between
    // the two.
    ASSERT_NE(loading + 1, lines.end());
    EXPECT_EQ((loading + 1)->text, "load completed");
    EXPECT_EQ(player->RecordedPlatform(), Tessel::Optional<std::string>(std::string("Android")));
    EXPECT_EQ(player->RecordedVioDevice(), Tessel::Optional<std::string>(std::string("ARCore")));

    Accelerometer* accelerometer = player->ReplayAccelerometer();
    std::vector<Tessel::Optional<AccelerometerResult>> replayed;
    // Reads the accelerometer from inside the frame callback, which checks that the player has
    // already switched it to the readings of the frame being delivered.
    player->session()->FrameChange.Add(
        [&](const OutputFrame&, const glm::quat&) { replayed.push_back(accelerometer->getCurrentResult()); });
    ASSERT_TRUE(player->Play());
    // Twenty steps cover about 0.333 s, more than the 3/30 = 0.1 s between the first and last of
    // the four frames.
    Engine::FrameLoop::Run(20);
    ASSERT_EQ(filter->readings.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(filter->readings[i].OnSome());
        EXPECT_EQ(filter->readings[i].Value(), entries[i]);
        EXPECT_EQ(replayed[i], entries[i].accelerometer);
    }
}

TEST_F(RecordPlaybackTest, PreloadKeepsThePositionOfTheStreamAlreadyOpen) {
    TestFolder folder;
    const auto path = folder / "resume.tfs";
    Record(path, 30);
    MakePlayback(path);
    auto* host = sessionObject->AddComponent<RoutineHost>();
    ASSERT_TRUE(player->Play());
    Engine::FrameLoop::Run(12);
    player->Pause();
    // Taken after Pause, about 0.2 s into the stream, so the steps made while waiting for the
    // preload cannot move it. Any difference at the end would come from the preload reopening or
    // rewinding the stream.
    const float paused = player->Time();
    bool calledBack = false;
    host->StartCoroutine(player->PreLoadFrameMeta([&] { calledBack = true; }));
    StepUntil([&] { return calledBack; });
    ASSERT_TRUE(calledBack);
    EXPECT_FLOAT_EQ(player->Time(), paused);
}

}  // namespace
}  // namespace Tessel::AR
