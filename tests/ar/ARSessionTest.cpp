// The AR session: assembly and the picker's choice, the state sequence, the buffer capacity, the flow
// of frames to filters and events, and the frame-source types with their availability.
#include "SessionFixture.h"

#include "ar/sources/CameraDeviceFrameSource.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/recording/FramePlayer.h"
#include "ar/recording/FrameRecorder.h"
#include "ar/sources/PlatformFrameSources.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"

#include <gmock/gmock.h>

namespace Tessel::AR {
namespace {

using ::testing::ElementsAre;
using Testing::MakeFrame;
using Testing::RecordingFilter;

// Drives an ARSession by stepping the engine's frame loop by hand and then reads its state, its
// assembly and what its receivers got. The session tests add child components and change settings
// before the first step, because the picker makes its choice during that step. A frame pushed into
// a ManualFrameSource reaches the filters and events only at a later step, so pushing and stepping
// alternate. The fixture's states list records the state changes in order, and sessionObject is
// the root whose children the picker searches. Components added to a session are ended with it, so
// a test that destroys the session keeps its own copy of what it wants to read afterwards.
class ARSessionTest : public Testing::SessionTest {};

// One step carries the session through three states, so a test that needs to act between them has
// to subscribe to StateChanged. The picker and the diagnostics exist before that step, which lets
// a test configure them first; the assembly does not.
TEST_F(ARSessionTest, AssemblesAtItsStartThenRunsFromTheNextUpdate) {
    ARSession* session = MakeSession();
    auto* camera = AddChild<ManualFrameSource>("Camera");
    EXPECT_EQ(session->State(), SessionState::UnInitialized);
    EXPECT_EQ(session->Assembly(), nullptr);
    ASSERT_NE(session->Picker(), nullptr);
    ASSERT_NE(session->Diagnostics(), nullptr);

    Engine::FrameLoop::Step();
    EXPECT_THAT(states, ElementsAre(SessionState::Assembling, SessionState::Ready, SessionState::Running));
    ASSERT_NE(session->Assembly(), nullptr);
    EXPECT_EQ(session->Assembly()->FrameSource.Get(), camera);
    // The name comes from the kind of source and not from the child object, which is called Camera
    // here.
    EXPECT_EQ(session->Assembly()->FrameSourceName(), "Manual");
    EXPECT_TRUE(camera->isOpen());
}

TEST_F(ARSessionTest, WithoutAnAvailableFrameSourceTheSessionIsBroken) {
    Engine::LogCapture log;
    ARSession* session = MakeSession();
    AddChild<ARCoreFrameSource>("ARCore");
    // Stands for the second way to be unusable: the ARCore source is unavailable on the test
    // platform by itself, this one because it was switched off.
    AddChild<ManualFrameSource>("Off")->Available = false;
    // The second step shows that a broken session stays broken: the list still holds just two
    // states, with no new attempt at assembling.
    Engine::FrameLoop::Run(2);
    EXPECT_THAT(states, ElementsAre(SessionState::Assembling, SessionState::Broken));
    EXPECT_EQ(session->Assembly(), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "no available frame source"));
}

// Being available and being able to open are separate checks. The picker accepts this source, and
// the failure comes from opening it, whose error text must reach the log.
TEST_F(ARSessionTest, AFrameSourceThatDoesNotOpenBreaksTheSession) {
    Engine::LogCapture log;
    ARSession* session = MakeSession();
    AddChild<ManualFrameSource>("Camera")->OpenError = "device busy";
    Engine::FrameLoop::Step();
    EXPECT_EQ(session->State(), SessionState::Broken);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "device busy"));
}

// Children in order with (available, active); the picked one's name.
struct PickCase {
    const char* name;
    // The order of this list becomes the child order, which decides between several usable
    // sources.
    std::vector<std::tuple<const char*, bool, bool>> children;
    // Runs after the children exist and before the first step, so it can reorder, deactivate or
    // nest them while the choice is still open. Empty when the case needs no such change.
    std::function<void(Engine::GameObject& session)> beforeStart;
    // Name of the child object that carries the expected source, not a display name.
    const char* picked;
};

// Joins the session fixture with a PickCase parameter, so each case runs in a fixture of its own.
class PickerTest : public Testing::SessionTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickerTest, PicksTheFirstAvailableActiveChildInChildOrder) {
    ARSession* session = MakeSession();
    for (const auto& [name, available, active] : GetParam().children) {
        auto* source = AddChild<ManualFrameSource>(name);
        source->Available = available;
        source->gameObject()->SetActive(active);
    }
    // An empty std::function tests as false; calling it without this check would throw.
    if (GetParam().beforeStart) GetParam().beforeStart(*sessionObject);
    Engine::FrameLoop::Step();
    // Asserted rather than expected, since the next line goes through the assembly and would
    // dereference null if nothing was picked.
    ASSERT_NE(session->Assembly(), nullptr);
    EXPECT_EQ(session->Assembly()->FrameSource->gameObject()->name(), GetParam().picked);
}

// The generator at the end turns the case name into part of the test name, so the names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Choices, PickerTest,
    ::testing::Values(PickCase{"FirstOfTwo", {{"A", true, true}, {"B", true, true}}, {}, "A"},
                      PickCase{"SkipsUnavailable", {{"A", false, true}, {"B", true, true}}, {}, "B"},
                      PickCase{"SkipsInactive", {{"A", true, false}, {"B", true, true}}, {}, "B"},
                      PickCase{
                          "ReorderedBeforeStart",
                          {{"A", true, true}, {"B", true, true}},
                          [](Engine::GameObject& root) { root.FindChild("B", true)->transform()->SetAsFirstSibling(); },
                          "B"},
                      PickCase{"DeactivatedBeforeStart",
                               {{"A", true, true}, {"B", true, true}, {"C", true, true}},
                               [](Engine::GameObject& root) {
                                   // A is out because it is inactive, and moving C to index 1 puts
                                   // it ahead of B, so C wins. A choice made while the children
                                   // were being added would have given A instead.
                                   root.FindChild("A", true)->SetActive(false);
                                   root.FindChild("C", true)->transform()->SetSiblingIndex(1);
                               },
                               "C"},
                      PickCase{"NestedChildComesInDepthFirstOrder",
                               {{"A", false, true}, {"B", true, true}},
                               [](Engine::GameObject& root) {
                                   // Inner sits below A, whose own source is unavailable. Going
                                   // depth first, the order is A, Inner, B, so Inner comes before
                                   // A's sibling B; a search level by level would have picked B.
                                   Engine::GameObject* group = root.FindChild("A", true);
                                   Engine::GameObject::Create("Inner", group)->AddComponent<ManualFrameSource>();
                               },
                               "Inner"}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

TEST_F(ARSessionTest, ThePlayerIsTheSourceOnlyWhenThePlayerSelectionPicksIt) {
    {
        // The picker is left at its defaults. The player is the sole child source and is
        // available, yet it is not taken, so the session breaks.
        ARSession* session = MakeSession("WithoutPlayerSelection");
        AddChild<FramePlayer>("FramePlayer");
        Engine::FrameLoop::Step();
        EXPECT_EQ(session->State(), SessionState::Broken);
    }
    // The first session lives in an inner block so that its pointer cannot be used past this
    // reset. The recorded states are cleared too, so the second half starts with an empty list.
    Engine::Reset();
    states.clear();
    ARSession* session = MakeSession("WithPlayerSelection");
    auto* player = AddChild<FramePlayer>("FramePlayer");
    auto* recorder = AddChild<FrameRecorder>("FrameRecorder");
    // Both selections have to be set before the step, since the picker reads them while
    // assembling.
    session->Picker()->FramePlayer = SingleSelection::FirstAvailableActiveChild;
    session->Picker()->FrameRecorder = SingleSelection::FirstAvailableActiveChild;
    Engine::FrameLoop::Step();
    ASSERT_NE(session->Assembly(), nullptr);
    EXPECT_EQ(session->Assembly()->FrameSource.Get(), player);
    // One player fills two places of the assembly: it is the frame source and also the assembly's
    // FramePlayer.
    EXPECT_EQ(session->Assembly()->FramePlayer.Get(), player);
    EXPECT_EQ(session->Assembly()->FrameRecorder.Get(), recorder);
    EXPECT_EQ(session->Assembly()->FrameSourceName(), "FramePlayer");
}

TEST_F(ARSessionTest, ACameraBeforeThePlayerWinsOverIt) {
    ARSession* session = MakeSession();
    auto* camera = AddChild<ManualFrameSource>("Camera");
    AddChild<FramePlayer>("FramePlayer");
    // Makes the player a real candidate. Without this line the camera would win simply because
    // players are not considered, and the test would say nothing about order.
    session->Picker()->FramePlayer = SingleSelection::FirstAvailableActiveChild;
    Engine::FrameLoop::Step();
    EXPECT_EQ(session->Assembly()->FrameSource.Get(), camera);
}

TEST_F(ARSessionTest, ExtraBufferCapacitySetAtReadyIsKept) {
    ARSession* session = MakeSession();
    AddChild<ManualFrameSource>("Camera");
    // The assembly already exists when Ready is raised, so a handler can adjust it there, before
    // the session goes on to Running in the same step. The later steps would show it if running
    // put the value back.
    session->StateChanged.Add([session](SessionState state) {
        if (state == SessionState::Ready) session->Assembly()->ExtraBufferCapacity = 1;
    });
    Engine::FrameLoop::Run(3);
    EXPECT_EQ(session->Assembly()->ExtraBufferCapacity, 1);
}

TEST_F(ARSessionTest, ReceiversHoldingMoreFramesThanTheCapacityMakeTheSessionDropFrames) {
    ARSession* session = MakeSession();
    auto* camera = AddChild<ManualFrameSource>("Camera");
    auto* filter = AddChild<RecordingFilter>("Keeper");
    // Makes the filter hold on to every frame it gets, which uses up the session's buffer
    // capacity.
    filter->KeepFrames = true;
    Engine::FrameLoop::Step();
    // Each push gets its own step, so no two frames wait for the same update and a drop can only
    // come from the frames still held. The start number keeps the frames of separate calls apart.
    auto pushAndStep = [&](int count, int first) {
        for (int i = 0; i < count; ++i) {
            camera->Push(MakeFrame(first + i, false));
            Engine::FrameLoop::Step();
        }
    };
    // The session manages one frame more than OwnBufferCapacity while all of them are held; the
    // next one is the first to be dropped.
    pushAndStep(ARAssembly::OwnBufferCapacity + 1, 0);
    EXPECT_EQ(session->droppedFrames(), 0);
    pushAndStep(1, 10);
    EXPECT_EQ(session->droppedFrames(), 1);
    // The dropped frame never reached the filter, so the number it keeps has not grown.
    EXPECT_EQ(filter->kept.size(), static_cast<std::size_t>(ARAssembly::OwnBufferCapacity + 1));

    // One extra place takes effect on a running session: the next frame fits, and the one after it
    // is dropped, which brings the count to two.
    session->Assembly()->ExtraBufferCapacity = 1;
    pushAndStep(1, 20);
    EXPECT_EQ(session->droppedFrames(), 1);
    pushAndStep(1, 30);
    EXPECT_EQ(session->droppedFrames(), 2);

    // Giving the held frames back frees their places. The count is a running total, so it stays at
    // two rather than going back to zero.
    filter->ReleaseKept();
    pushAndStep(1, 40);
    EXPECT_EQ(session->droppedFrames(), 2);
}

TEST_F(ARSessionTest, NewFramesReachFiltersAndFrameChangeOnceAndFrameUpdateEveryStep) {
    ARSession* session = MakeSession();
    auto* camera = AddChild<ManualFrameSource>("Camera");
    auto* filter = AddChild<RecordingFilter>("Filter");
    // Stands outside the session object and is there before the first step, so the assembly can
    // take it as its camera and the session can move it with the frames.
    Engine::GameObject* cameraObject = Engine::GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<Engine::Camera>();
    std::vector<double> changes;
    std::vector<double> updates;
    session->FrameChange.Add([&](const OutputFrame& output, const glm::quat&) {
        // Each call of inputFrame hands out a handle that the receiver must release; one left
        // unreleased is counted as leaked.
        InputFrame input = output.inputFrame();
        changes.push_back(input.timestamp());
        input.Release();
    });
    session->FrameUpdate.Add([&](const OutputFrame& output) {
        InputFrame input = output.inputFrame();
        updates.push_back(input.timestamp());
        input.Release();
    });
    // This step only assembles. With no frame yet there is no tracking status and FrameUpdate
    // stays silent, but the filter already knows its session.
    Engine::FrameLoop::Step();
    EXPECT_TRUE(session->TrackingStatus().OnNone());
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(filter->assembledWith, session);

    const auto first = MakeFrame(0);
    camera->Push(first);
    // The frame arrives in the first of these steps. The other two bring nothing new, so
    // FrameUpdate repeats it while FrameChange and the filter stay quiet.
    Engine::FrameLoop::Run(3);
    const auto second = MakeFrame(1);
    camera->Push(second);
    Engine::FrameLoop::Step();

    EXPECT_THAT(changes, ElementsAre(first->timestamp, second->timestamp));
    // Four steps since the first push: three with the first frame and one with the second, against
    // two entries for the changes and the filter.
    EXPECT_THAT(updates, ElementsAre(first->timestamp, first->timestamp, first->timestamp, second->timestamp));
    EXPECT_THAT(filter->timestamps, ElementsAre(first->timestamp, second->timestamp));
    EXPECT_EQ(session->TrackingStatus(), Tessel::Optional<MotionTrackingStatus>(MotionTrackingStatus::Tracking));
    EXPECT_EQ(session->Assembly()->Camera.Get(), cameraObject->GetComponent<Engine::Camera>());
    const glm::vec3 cameraPosition = cameraObject->transform()->position();
    // The camera follows the newest frame. The tolerance allows for float rounding on the way from
    // the pose to the transform.
    EXPECT_NEAR(cameraPosition.x, second->cameraPose.position.x, 1e-5f);
    EXPECT_NEAR(cameraPosition.y, second->cameraPose.position.y, 1e-5f);
}

TEST_F(ARSessionTest, AFrameWithoutSpatialInformationHasNoTrackingStatus) {
    ARSession* session = MakeSession();
    auto* camera = AddChild<ManualFrameSource>("Camera");
    Engine::FrameLoop::Step();
    // Works on a copy of the frame data so that the flag can be cleared before the frame is
    // pushed.
    auto frame = std::make_shared<InputFrameData>(*MakeFrame(0));
    frame->hasSpatialInformation = false;
    camera->Push(frame);
    Engine::FrameLoop::Step();
    // The result is none, the same as before any frame, and not a status that says tracking was
    // lost.
    EXPECT_TRUE(session->TrackingStatus().OnNone());
}

TEST_F(ARSessionTest, ADisabledSourceOrFilterGetsNothing) {
    MakeSession();
    auto* camera = AddChild<ManualFrameSource>("Camera");
    auto* filter = AddChild<RecordingFilter>("Filter");
    Engine::FrameLoop::Step();
    // First half: the source delivers, but the filter is off and must not receive frame 0.
    filter->SetEnabled(false);
    camera->Push(MakeFrame(0));
    Engine::FrameLoop::Step();
    EXPECT_TRUE(filter->timestamps.empty());
    // Second half: the filter is on again and the source is off. The list stays empty, so neither
    // frame 1 nor the frame missed earlier turns up.
    filter->SetEnabled(true);
    camera->SetEnabled(false);
    camera->Push(MakeFrame(1));
    Engine::FrameLoop::Step();
    EXPECT_TRUE(filter->timestamps.empty());
}

TEST_F(ARSessionTest, DisablingTheSessionPausesItAndEnablingResumes) {
    ARSession* session = MakeSession();
    auto* camera = AddChild<ManualFrameSource>("Camera");
    auto* filter = AddChild<RecordingFilter>("Filter");
    Engine::FrameLoop::Step();
    session->SetEnabled(false);
    // Pushed while the session is disabled. The frame is not lost: it waits and reaches the filter
    // in the step after the session is enabled, hence the single timestamp at the end.
    camera->Push(MakeFrame(0));
    Engine::FrameLoop::Step();
    EXPECT_EQ(session->State(), SessionState::Paused);
    EXPECT_TRUE(filter->timestamps.empty());
    session->SetEnabled(true);
    Engine::FrameLoop::Step();
    // Resuming goes from Paused straight to Running; the existing assembly is used again, with no
    // second Assembling or Ready.
    EXPECT_THAT(states, ElementsAre(SessionState::Assembling, SessionState::Ready, SessionState::Running,
                                    SessionState::Paused, SessionState::Running));
    EXPECT_EQ(filter->timestamps.size(), 1u);
}

// Reports its teardown into a journal that outlives it.
class JournalingSource : public ManualFrameSource {
public:
    // Shared ownership lets a test copy the pointer and still read the entries after this
    // component is gone.
    std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
    void Close() override {
        journal->push_back("source closed");
        // The base class still has to do the actual closing; the override only adds the journal
        // entry.
        ManualFrameSource::Close();
    }
};

// Writes into a journal given to it from outside, so that its entry and the source's land in one
// list and their order can be compared. The pointer starts null and must be set before the session
// is torn down, because OnDisassemble uses it unchecked.
class JournalingFilter : public RecordingFilter {
public:
    std::shared_ptr<std::vector<std::string>> journal;
    void OnDisassemble() override { journal->push_back("filter disassembled"); }
};

TEST_F(ARSessionTest, DestroyingTheSessionObjectClosesTheSourceAndEndsTheFilters) {
    ARSession* session = MakeSession();
    auto* camera = AddChild<JournalingSource>("Camera");
    // Copied before the destruction, since camera must not be touched afterwards.
    auto journal = camera->journal;
    AddChild<JournalingFilter>("Filter")->journal = journal;
    int raisedAfterDestroy = 0;
    Engine::FrameLoop::Step();
    // Added after the first step, so the start-up states are not counted and any call would come
    // from the teardown.
    session->StateChanged.Add([&](SessionState) { ++raisedAfterDestroy; });
    Engine::Destroy(sessionObject);
    Engine::FrameLoop::Step();
    // The order matters: filters are ended while the source is still open, and the source closes
    // last.
    EXPECT_THAT(*journal, ElementsAre("filter disassembled", "source closed"));
    EXPECT_EQ(raisedAfterDestroy, 0);
}

TEST_F(ARSessionTest, EveryHandleTheSessionGivesOutIsReleasedByWellBehavedReceivers) {
    // The counters cover more than this test, so it compares with their values at the start
    // instead of with zero.
    const auto outstanding = HandleDiagnostics::Outstanding();
    const auto leaked = HandleDiagnostics::Leaked();
    ARSession* session = MakeSession();
    auto* camera = AddChild<ManualFrameSource>("Camera");
    AddChild<RecordingFilter>("Filter");
    session->FrameChange.Add([](const OutputFrame& output, const glm::quat&) {
        InputFrame input = output.inputFrame();
        // The image and the camera parameters are handles of their own. Releasing the input frame
        // does not stand in for releasing them, so the receiver gives back all three.
        Image image = input.image();
        CameraParameters parameters = input.cameraParameters();
        EXPECT_EQ(image.width(), parameters.size().x);
        parameters.Release();
        image.Release();
        input.Release();
    });
    Engine::FrameLoop::Step();
    for (int i = 0; i < 5; ++i) {
        camera->Push(MakeFrame(i));
        Engine::FrameLoop::Step();
    }
    EXPECT_EQ(HandleDiagnostics::Outstanding(), outstanding);
    EXPECT_EQ(HandleDiagnostics::Leaked(), leaked);

    // A receiver that forgets to release is seen.
    session->FrameUpdate.Add([](const OutputFrame& output) { InputFrame forgotten = output.inputFrame(); });
    // One step raises FrameUpdate once, so exactly one handle goes out of scope without being
    // released.
    camera->Push(MakeFrame(9));
    Engine::FrameLoop::Step();
    EXPECT_EQ(HandleDiagnostics::Leaked(HandleKind::InputFrame), leaked + 1);
}

TEST_F(ARSessionTest, TheFrameChangeRotationTurnsByTheDisplayRotation) {
    ARSession* session = MakeSession();
    auto* camera = AddChild<ManualFrameSource>("Camera");
    glm::quat received{};
    session->FrameChange.Add([&](const OutputFrame&, const glm::quat& rotation) { received = rotation; });
    Engine::FrameLoop::Step();
    camera->Push(MakeFrame(0));
    Engine::FrameLoop::Step();
    // A desktop display never turns.
    EXPECT_EQ(session->Assembly()->Display.Rotation(), 0);
    // For a unit quaternion w is the cosine of half the angle: no turn gives 1, while a quarter
    // turn would give about 0.707.
    EXPECT_NEAR(received.w, 1.0f, 1e-6f);
}

// One row per source type. The add function returns the base class pointer, so a single loop can
// check types that share nothing else.
struct SourceTypeCase {
    std::function<FrameSource*(Engine::GameObject&)> add;
    const char* displayName;
    bool headMounted;
};

TEST_F(ARSessionTest, PlatformFrameSourcesExistAndReportUnavailable) {
    const SourceTypeCase cases[] = {
        {[](Engine::GameObject& o) { return o.AddComponent<ARCoreFrameSource>(); }, "ARCore", false},
        {[](Engine::GameObject& o) { return o.AddComponent<ARKitFrameSource>(); }, "ARKit", false},
        {[](Engine::GameObject& o) { return o.AddComponent<AREngineFrameSource>(); }, "AREngine", false},
        {[](Engine::GameObject& o) { return o.AddComponent<HuaweiAREngineFrameSource>(); }, "HuaweiAREngine", false},
        {[](Engine::GameObject& o) { return o.AddComponent<EngineARFrameSource>(); }, "EngineAR", false},
        {[](Engine::GameObject& o) { return o.AddComponent<MotionTrackerFrameSource>(); }, "MotionTracker", false},
        {[](Engine::GameObject& o) { return o.AddComponent<NrealFrameSource>(); }, "Nreal", true},
        {[](Engine::GameObject& o) { return o.AddComponent<PicoFrameSource>(); }, "Pico", true},
        {[](Engine::GameObject& o) { return o.AddComponent<QiyuFrameSource>(); }, "Qiyu", true},
        {[](Engine::GameObject& o) { return o.AddComponent<RokidFrameSource>(); }, "Rokid", true},
        {[](Engine::GameObject& o) { return o.AddComponent<RokidUMRFrameSource>(); }, "RokidUMR", true},
        {[](Engine::GameObject& o) { return o.AddComponent<RokidUXRFrameSource>(); }, "RokidUXR", true},
    };
    // No session is involved; the sources are asked directly, and one object carries all of them.
    Engine::GameObject* holder = Engine::GameObject::Create("Holder");
    for (const SourceTypeCase& c : cases) {
        FrameSource* source = c.add(*holder);
        EXPECT_EQ(source->DisplayName(), c.displayName);
        EXPECT_FALSE(source->IsAvailable()) << c.displayName;
        EXPECT_EQ(source->IsHMD(), c.headMounted) << c.displayName;
        // Declared inside the loop so that each source has to supply its own text and cannot pass
        // with the one left by the source before it.
        std::string error;
        EXPECT_FALSE(source->Open(error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(holder->AddComponent<FramePlayer>()->DisplayName(), "FramePlayer");
    // Unlike the platform sources, the player is available here, even with nothing set on it. It
    // is kept out of a session by the picker's selection instead.
    EXPECT_TRUE(holder->GetComponent<FramePlayer>()->IsAvailable());
    EXPECT_EQ(holder->AddComponent<CameraDeviceFrameSource>()->DisplayName(), "CameraDevice");
}

TEST_F(ARSessionTest, DisplayNamesDropThePrefixAndEveryFrameSourceWord) {
    EXPECT_EQ(FrameSource::DisplayNameOf("tessel.ARCoreFrameSource"), "ARCore");
    EXPECT_EQ(FrameSource::DisplayNameOf("tessel.FrameSourceFrameSource"), "");
    // Only the tessel prefix is cut. A name with another prefix keeps it, while the FrameSource
    // word is still removed.
    EXPECT_EQ(FrameSource::DisplayNameOf("other.CameraDeviceFrameSource"), "other.CameraDevice");
    EXPECT_EQ(FrameSource::DisplayNameOf("tessel.FramePlayer"), "FramePlayer");
}

TEST_F(ARSessionTest, ACameraDeviceThatDoesNotOpenIsUnavailableAndTheNextSourceIsPicked) {
    Testing::TestFolder folder;
    ARSession* session = MakeSession();
    auto* device = AddChild<CameraDeviceFrameSource>("CameraDevice");
    // The folder is freshly made and empty, so this path cannot exist.
    device->DevicePath = (folder / "no-such-video-device").string();
    auto* fallback = AddChild<ManualFrameSource>("Fallback");
    EXPECT_FALSE(device->IsAvailable());
    device->DevicePath = "/dev/null";  // opens, but is no video device
    EXPECT_FALSE(device->IsAvailable());
    Engine::FrameLoop::Step();
    // The device comes first in child order, so the fallback can only win because the device
    // reports itself unavailable.
    EXPECT_EQ(session->Assembly()->FrameSource.Get(), fallback);
}

}  // namespace
}  // namespace Tessel::AR
