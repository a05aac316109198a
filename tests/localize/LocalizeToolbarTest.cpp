// The localize toolbar on a session with a fake localization service: what it shows per outcome,
// how it saves (JSON at once, the upright PNG later on its worker), recording through the scene's
// record toolbar, replayed records, and the set-up rules.
#include "localize/LocalizeToolbar.h"

#include "ar/TrackerFixture.h"
#include "ar/session/DiagnosticsController.h"
#include "base/AtomicFile.h"
#include "base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "localize/Config.h"
#include "localize/FrameStreamRecordControl.h"
#include "localize/LocalizeToolbarDisplay.h"
#include "localize/ResolveUpdateSource.h"
#include "localize/StudioSetup.h"
#include "localize/data/LocalizationResponse.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "localize/studio/StudioTool.h"
#include "mapscene/AnnotationNode.h"
#include "mapscene/BlockHolder.h"
#include "primitives/EditorDelegate.h"
#include "support/StepUntil.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using Tessel::Testing::StepUntil;

namespace Tessel::Vela::Validation {
namespace {

using AR::MotionTrackingStatus;
using AR::VelaTrackerLocalizationStatus;
using Engine::Color;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- pure display rules ----

struct IndicatorCase {
    VelaTrackerLocalizationStatus status;
    // Age of the result; a negative value means its time lies ahead of the clock.
    double seconds;
    // None stands for no known tracking status, which is coloured like lost tracking.
    Tessel::Optional<MotionTrackingStatus> tracking;
    Color expected;
};

// The colour fades in a straight line from full strength at age 0 to black at 5 s, while alpha
// falls from 200/255 to 91/255. At 2.5 s half is left: each channel is 0.5 and alpha is (0.5 * 109
// + 91) / 255, about 0.57. The factor is clamped, so -3 s counts as fresh and 9 s as fully faded.
TEST(LocalizeToolbarDisplay, IndicatorColourFollowsOutcomeTrackingAndAge) {
    const float dim = 91.0f / 255.0f;
    const float full = 200.0f / 255.0f;
    const float amber = 134.0f / 255.0f;
    const auto tracking = Tessel::Optional<MotionTrackingStatus>::CreateSome(MotionTrackingStatus::Tracking);
    const auto lost = Tessel::Optional<MotionTrackingStatus>::CreateSome(MotionTrackingStatus::NotTracking);
    const IndicatorCase cases[] = {
        {VelaTrackerLocalizationStatus::Found, 0, tracking, {amber, 1, 0, full}},  // green while tracking
        {VelaTrackerLocalizationStatus::Found, 0, lost, {1, amber, 0, full}},      // orange without tracking
        {VelaTrackerLocalizationStatus::Found, 0, {}, {1, amber, 0, full}},        // orange: no status
        {VelaTrackerLocalizationStatus::NotFound, 2.5, tracking, {0.5f, 0.5f, 0.5f, 0.5f * 109 / 255 + dim}},
        {VelaTrackerLocalizationStatus::NotFound, -3, tracking, {1, 1, 1, full}},  // from the future: fresh
        {VelaTrackerLocalizationStatus::Found, 9, tracking, {0, 0, 0, dim}},       // faded out after 5 s
        {VelaTrackerLocalizationStatus::RequestTimeout,
         0,
         tracking,
         {1, 1, 1, full}},  // grey; red comes from the message
    };
    for (const IndicatorCase& c : cases) {
        const Color got = ResultIndicatorColor(c.status, c.seconds, c.tracking);
        EXPECT_NEAR(got.r, c.expected.r, 1e-6) << AR::ToString(c.status) << " " << c.seconds;
        EXPECT_NEAR(got.g, c.expected.g, 1e-6) << AR::ToString(c.status) << " " << c.seconds;
        EXPECT_NEAR(got.b, c.expected.b, 1e-6) << AR::ToString(c.status) << " " << c.seconds;
        EXPECT_NEAR(got.a, c.expected.a, 1e-6) << AR::ToString(c.status) << " " << c.seconds;
    }
}

TEST(LocalizeToolbarDisplay, PosesAreWrittenWithTwoAndFiveDecimalsAndAPoint) {
    AR::Pose pose;
    pose.position = {0.123f, -1.5f, 3.0f};
    // The glm constructor takes w first, while the text lists x, y, z, w; the second and fourth
    // printed values are therefore y and w.
    pose.rotation = glm::quat(0.70710678f, 0.0f, 0.70710678f, 0.0f);
    EXPECT_EQ(FormatPose(pose), "((0.12, -1.50, 3.00), (0.00000, 0.70711, 0.00000, 0.70711))");
}

// Timings in text order, as the service's extra information gives them.
Data::OrderedDictionary<double> Timings(std::initializer_list<std::pair<const char*, double>> entries) {
    Data::OrderedDictionary<double> timings;
    for (const auto& [key, value] : entries) timings.Set(key, value);
    return timings;
}

TEST(LocalizeToolbarDisplay, TheExtraInformationCarriesItsUnitsAndCountsAreWhole) {
    const auto answer = Timings({{"loc", 11.417},
                                 {"locDecode", 0.347},
                                 {"locTags", 3},
                                 {"locCorners", 12},
                                 {"locRmsPx", 0.1364},
                                 {"locSigmaCm", 2.462},
                                 {"delay", 140.957}});
    EXPECT_EQ(ExtraInfoWithUnits(answer),
              "loc: 11.417 ms\n\tDecode: 0.347 ms\n\tTags: 3\n\tCorners: 12\n"
              "\tRmsPx: 0.136 px\n\tSigmaCm: 2.462 cm\ndelay: 140.957 ms");
    const struct {
        const char* key;
        double value;
        const char* line;
    } cases[] = {
        {"locTags", 0, "\tTags: 0"},
        {"locTags", 1e6, "\tTags: 1000000"},
        {"locTags", 2.5, "\tTags: 2.500"},  // not a whole count: shown as sent
        {"locCount", 7, "\tCount: 7"},
        {"locCorners", 2.9996, "\tCorners: 3.000"},
        {"locDecode", 3, "\tDecode: 3.000 ms"},  // a whole number of milliseconds is still a time
        {"locDepthCm", 4, "\tDepthCm: 4.000 cm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ExtraInfoWithUnits(Timings({{"loc", 1}, {c.key, c.value}})),
                  std::string("loc: 1.000 ms\n") + c.line + "\n");
    }
}

// The record's text form keeps every number with three decimals: stored files and `record text` show it.
TEST(LocalizeToolbarDisplay, TheRecordsTimingTextKeepsThreeDecimals) {
    Data::LocalizationResponse response;
    response.serverResponseDuration = Tessel::Optional<double>::CreateSome(0.15);
    response.extraInfo = R"({"locTotal": 11.417, "locTags": 3, "locRmsPx": 0.136})";
    const auto text = response.ParseExtraInfo();
    ASSERT_TRUE(text.OnSome());
    EXPECT_EQ(text.Value(), "loc: 11.417\n\tTags: 3.000\n\tRmsPx: 0.136\ndelay: 138.583");
    ASSERT_TRUE(response.extraInfoParsed.OnSome());
    EXPECT_EQ(ExtraInfoWithUnits(response.extraInfoParsed.Value()),
              "loc: 11.417 ms\n\tTags: 3\n\tRmsPx: 0.136 px\ndelay: 138.583 ms");
}

TEST(LocalizeToolbarDisplay, QuarterTurnsSwapThePictureSizeAndKeepTheCentre) {
    EXPECT_EQ(RotatedPictureSize(64, 48, 90), glm::ivec2(48, 64));
    EXPECT_EQ(RotatedPictureSize(64, 48, -90), glm::ivec2(48, 64));
    EXPECT_EQ(RotatedPictureSize(64, 48, 180), glm::ivec2(64, 48));
    EXPECT_EQ(RotatedPictureSize(64, 48, 270), glm::ivec2(48, 64));  // the same turn as -90, not stretched
    EXPECT_EQ(RotatedPictureSize(64, 48, 0), glm::ivec2(64, 48));
    // The transform has to turn about the middle of the unit square, not its corner, or the
    // coordinates would leave the 0 to 1 range and miss the picture.
    for (int degrees : {0, 90, -90, 180, 270}) {
        const glm::vec4 centre = DisplayTransformForRotation(degrees) * glm::vec4(0.5f, 0.5f, 0, 1);
        EXPECT_NEAR(centre.x, 0.5f, 1e-6) << degrees;
        EXPECT_NEAR(centre.y, 0.5f, 1e-6) << degrees;
    }
    // 90 degrees: the output's lower-left corner samples the source's upper-left one.
    const glm::vec4 corner = DisplayTransformForRotation(90) * glm::vec4(0, 0, 0, 1);
    // Matches the rule (u, v) to (v, 1 - u), which takes (0, 0) to (0, 1).
    EXPECT_NEAR(corner.x, 0.0f, 1e-6);
    EXPECT_NEAR(corner.y, 1.0f, 1e-6);
}

// ---- the component ----

// Records what the localize toolbar asks of it.
class FakeRecordToolbar : public FrameStreamRecordControl {
public:
    void Setup(AR::ARSession*) override {}
    // Keeps the calls in order, so a test can check both which requests came and that no others
    // did.
    void Record(bool on) override { calls.push_back(on); }
    std::vector<bool> calls;
};

// Adds nothing of its own; tests raise the inherited ResolveUpdate event by hand to play the part
// of a replay.
class FakePlayback : public ResolveUpdateSource {};

// Sets the starting state silently, so that building the scene does not trigger any listener;
// tests use SetIsOn when a change should be noticed.
Engine::Toggle* AddToggle(Engine::GameObject* parent, const char* name, bool on) {
    auto* toggle = Engine::GameObject::Create(name, parent)->AddComponent<Engine::Toggle>();
    toggle->SetIsOnWithoutNotify(on);
    return toggle;
}

// The data folder is a base so that it outlives the engine scope of TrackerTest: when the engine
// resets, the toolbar's teardown still saves its settings into it.
struct LocalizeToolbarData {
    Tessel::Testing::TemporaryFolder data;
};

class LocalizeToolbarTest : protected LocalizeToolbarData, public AR::Testing::TrackerTest {
protected:
    LocalizeToolbarTest() {
        // The path is set before the reset because Config fixes its own path at first use; the
        // toolbar's settings then land in the temporary folder.
        Engine::Application::SetPersistentDataPath(data.path());
        Config::ResetInstance();
    }
    ~LocalizeToolbarTest() override { Config::ResetInstance(); }

    // A tracker session and a toolbar with every named control, set up and started.
    void MakeToolbar(bool withRecordToolbar = false) {
        // Setup throws on a session that has no tracker, so this must come first.
        MakeTrackerSession();
        Engine::GameObject* eye = Engine::GameObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        eye->AddComponent<Engine::Camera>();
        // Made before the toolbar, which is given no pointer to it. Without one the toolbar locks
        // its record toggle.
        if (withRecordToolbar)
            recorder = Engine::GameObject::Create("RecordToolbar")->AddComponent<FakeRecordToolbar>();
        Engine::GameObject* canvas = Engine::GameObject::Create("LocalizeToolbar");
        // No pointer to these controls is handed to the toolbar, so their names and their place
        // under the canvas must stay as it expects them. The stabilizer begins off so that a test
        // can see the start switch it on.
        resolve = AddToggle(canvas, "ResolveToggle", true);
        status = AddToggle(canvas, "Status", true);
        stabilizer = AddToggle(canvas, "StabilizerToggle", false);
        save = AddToggle(canvas, "SaveToggle", false);
        record = AddToggle(canvas, "RecordToggle", false);
        textPanel = Engine::GameObject::Create("StatusPanel", canvas);
        text = Engine::GameObject::Create("StatusLB", textPanel)->AddComponent<Engine::Text>();
        extraPanel = Engine::GameObject::Create("ExtraPanel", canvas);
        extra = Engine::GameObject::Create("StatusRB", extraPanel)->AddComponent<Engine::Text>();
        indicator = Engine::GameObject::Create("StatusIndicator", canvas)->AddComponent<Engine::Image>();
        toolbar = canvas->AddComponent<LocalizeToolbar>();
        // Set before Setup and inside the temporary folder, so saved records do not outlive the
        // test.
        toolbar->ResultsFolder = data.path() / "results";
        toolbar->Setup(session);
        Engine::FrameLoop::Step();
        // The toggle works in reverse: on pauses localization and off runs it. It is changed after
        // the step, once the toolbar has started and can react.
        resolve->SetIsOn(false);  // localize
    }

    // One answer of the fake service for a fresh frame, then a frame step for the display.
    void Answer(long httpStatus, const std::string& body, int frame = 1) {
        // The answer must be in place before the frame is stepped. A test that needs several
        // answers passes a new frame number each time, as in 1, 2, 3.
        service.Answer(httpStatus, body);
        StepWithFrame(frame);
        Engine::FrameLoop::Step();
    }

    // Builds the smallest answer used here, with a status but no blocks: Status("NotFound") gives
    // an object whose status is "NotFound" and whose block list is empty.
    static std::string Status(const char* name) {
        return std::string(R"({"status":")") + name + R"(","timestamp":1,"blocks":[],"extraInfo":""})";
    }

    std::vector<std::filesystem::path> Files(const char* suffix) const {
        std::vector<std::filesystem::path> found;
        if (!std::filesystem::exists(toolbar->DataRootPath())) return found;
        for (const auto& entry : std::filesystem::directory_iterator(toolbar->DataRootPath())) {
            if (entry.path().string().ends_with(suffix)) found.push_back(entry.path());
        }
        return found;
    }

    // This and the pointers below are null until MakeToolbar fills them; recorder stays null
    // unless the test asks for a record toolbar.
    LocalizeToolbar* toolbar = nullptr;
    FakeRecordToolbar* recorder = nullptr;
    Engine::Toggle* resolve = nullptr;
    Engine::Toggle* status = nullptr;
    Engine::Toggle* stabilizer = nullptr;
    Engine::Toggle* save = nullptr;
    Engine::Toggle* record = nullptr;
    Engine::GameObject* textPanel = nullptr;
    Engine::GameObject* extraPanel = nullptr;
    Engine::Text* text = nullptr;
    Engine::Text* extra = nullptr;
    Engine::Image* indicator = nullptr;
};

TEST_F(LocalizeToolbarTest, StartSwitchesTheStabilizerOnAndLocalizationFollowsTheResolveToggle) {
    MakeToolbar();
    // The toggle was created off, so being on shows that the start changed it and passed the
    // change on to the tracker.
    EXPECT_TRUE(stabilizer->isOn());
    EXPECT_TRUE(tracker->ResultPoseType().EnableStabilization);
    EXPECT_TRUE(tracker->ResultPoseType().EnableLocalization);
    resolve->SetIsOn(true);
    EXPECT_FALSE(tracker->ResultPoseType().EnableLocalization);
    EXPECT_TRUE(tracker->ResultPoseType().EnableStabilization);
    // The resolve toggle is still on at this point, so localization has to stay off while
    // stabilization goes off as well.
    stabilizer->SetIsOn(false);
    EXPECT_FALSE(tracker->ResultPoseType().EnableStabilization);
    EXPECT_FALSE(tracker->ResultPoseType().EnableLocalization);
    EXPECT_EQ(session->Assembly()->ExtraBufferCapacity, 1);
}

TEST_F(LocalizeToolbarTest, BeforeAnyAnswerThePanelIsHiddenAndTheIndicatorClear) {
    // Steps run but no frame is pushed, so the service has nothing to answer.
    MakeToolbar();
    Engine::FrameLoop::Step();
    EXPECT_FALSE(textPanel->activeSelf());
    EXPECT_FALSE(extraPanel->activeSelf());
    EXPECT_EQ(indicator->color.a, 0.0f);
    EXPECT_TRUE(toolbar->ResolveData().OnNone());
}

TEST_F(LocalizeToolbarTest, NotFoundIsGreyWakingUpYellowAndARefusalRedWithItsErrorInTheExtraPanel) {
    MakeToolbar();
    Answer(200, Status("NotFound"));
    // Guards the later reads: without an answer there would be no record to show.
    ASSERT_TRUE(toolbar->ResolveData().OnSome());
    EXPECT_TRUE(textPanel->activeSelf());
    EXPECT_THAT(text->text(), HasSubstr("Status: NotFound"));
    EXPECT_THAT(text->text(), HasSubstr("Device pose\n\tin block root:\n\t(("));
    EXPECT_EQ(indicator->color.r, indicator->color.g);  // grey-white, not red
    // Not compared with 1 because the colour fades with age; above 0.9 means the answer is less
    // than half a second old.
    EXPECT_GT(indicator->color.r, 0.9f);
    EXPECT_FALSE(toolbar->CurrentMessage().Value().IsError);

    Answer(200, Status("WakingUp"), 2);
    EXPECT_EQ(indicator->color.r, 1.0f);
    EXPECT_EQ(indicator->color.g, 1.0f);
    EXPECT_EQ(indicator->color.b, 0.0f);

    // The refusal's reason comes from the body's errorMessage and not from the HTTP status, and it
    // must reach the extra panel.
    Answer(401, R"({"status":"UnknownError","errorMessage":"InvalidSignature","blocks":[],"extraInfo":""})", 3);
    EXPECT_TRUE(toolbar->CurrentMessage().Value().IsError);
    EXPECT_EQ(indicator->color.r, 1.0f);
    EXPECT_EQ(indicator->color.g, 0.0f);
    EXPECT_TRUE(extraPanel->activeSelf());
    EXPECT_THAT(extra->text(), HasSubstr("InvalidSignature"));
}

TEST_F(LocalizeToolbarTest, TheExtraPanelShowsTheServerTimingsOfAFoundAnswer) {
    MakeToolbar();
    Answer(200, AR::Testing::FoundAnswer("block-1", glm::mat4(1.0f)));
    EXPECT_TRUE(extraPanel->activeSelf());
    EXPECT_THAT(extra->text(), HasSubstr("loc: 20.000 ms"));
}

// Annotation documents hold their blocks by id alone; the pose line of the block the device was
// located in names it as the service's answer does.
TEST_F(LocalizeToolbarTest, TheRecentBlockLineNamesTheBlockTheAnswerLocated) {
    MakeToolbar();
    MapScene::BlockController* held = tracker->MapHolder()->Hold({.ID = "block-1"}, MapScene::LocalTransform{});
    ASSERT_TRUE(held->Info.Name.OnNone());
    Answer(200, AR::Testing::FoundAnswer("block-1", glm::mat4(1.0f)));
    EXPECT_EQ(toolbar->RecentBlock(), held);
    EXPECT_THAT(text->text(), HasSubstr("\tin recent block <Hall>:\n\t(("));
    EXPECT_THAT(text->text(), Not(HasSubstr("<>")));
}

TEST_F(LocalizeToolbarTest, StatusOffHidesBothPanelsButTheIndicatorStillChanges) {
    MakeToolbar();
    // Switched off before the answer comes, so the panels must not appear even when there is
    // something to show.
    status->SetIsOn(false);
    Answer(200, Status("WakingUp"));
    EXPECT_FALSE(textPanel->activeSelf());
    EXPECT_FALSE(extraPanel->activeSelf());
    EXPECT_EQ(indicator->color.g, 1.0f);
    // Zero blue tells yellow from the white of a fresh NotFound, which also has full green.
    EXPECT_EQ(indicator->color.b, 0.0f);
}

TEST_F(LocalizeToolbarTest, WithSaveOffNothingIsWritten) {
    MakeToolbar();
    Answer(200, AR::Testing::FoundAnswer("block-1", glm::mat4(1.0f)));
    // Extra frames give a late write the chance to show itself before the folder is checked.
    for (int i = 0; i < 10; ++i) Engine::FrameLoop::Step();
    EXPECT_FALSE(std::filesystem::exists(toolbar->DataRootPath()));
    EXPECT_EQ(toolbar->PendingPictures(), 0);
}

TEST_F(LocalizeToolbarTest, SavingWritesTheJsonAtOnceAndTheUprightPngLaterOnTheWorker) {
    MakeToolbar();
    save->SetIsOn(true);
    std::vector<LocalizeToolbar::SavedRecord> saved;
    toolbar->RecordSaved.Add([&](const LocalizeToolbar::SavedRecord& entry) { saved.push_back(entry); });
    service.Answer(200, AR::Testing::FoundAnswer("block-1", glm::mat4(1.0f)));  // answers rotate 90
    camera->Push(AR::Testing::MakeFrame(1, true, 32, 24));
    Engine::FrameLoop::Step();
    Engine::FrameLoop::Step();

    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(saved[0].record));
    EXPECT_FALSE(std::filesystem::exists(saved[0].picture));  // drawn over the next frames first
    const std::string name = saved[0].picture.filename().string();
    EXPECT_EQ(toolbar->CurrentMessage().Value().Text, "[DONE] write " + name + ".json");

    ASSERT_TRUE(StepUntil([this] { return toolbar->PendingPictures() == 0; }));
    EXPECT_EQ(toolbar->CurrentMessage().Value().Text, "[DONE] write " + name);
    EXPECT_FALSE(toolbar->CurrentMessage().Value().IsError);

    // The record reads back, and the picture is the sent frame turned by its rotation: 24 x 32, the
    // texture coordinates (u, v) sampling the frame at (v, 1 - u), so output pixel (x, y), rows counted
    // from the bottom, shows the frame's column y of row x counted from the top.
    const Data::ResolveData record = Data::FromRecordJson<Data::ResolveData>(*Engine::ReadFile(saved[0].record));
    ASSERT_TRUE(record.frameInput.has_value());
    EXPECT_EQ(record.frameInput->rotation.Value(), 90);
    Engine::Texture2D picture(1, 1);
    const std::optional<std::string> bytes = Engine::ReadFile(saved[0].picture);
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(picture.LoadImage(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size())));
    ASSERT_EQ(picture.width(), 24);
    ASSERT_EQ(picture.height(), 32);
    const std::vector<std::uint8_t> source = AR::Testing::GradientRgb(32, 24, 1);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 7}, std::pair{23, 31}, std::pair{12, 3}}) {
        const int sourceX = y;
        const int sourceRow = x;
        const Engine::Color32 got = picture.GetPixel32(x, y);
        const std::size_t at = (static_cast<std::size_t>(sourceRow) * 32 + sourceX) * 3;
        EXPECT_NEAR(got.r, source[at], 2) << x << "," << y;
        EXPECT_NEAR(got.g, source[at + 1], 2) << x << "," << y;
        EXPECT_NEAR(got.b, source[at + 2], 2) << x << "," << y;
    }
}

TEST_F(LocalizeToolbarTest, APictureThatCannotBeWrittenEndsInFail) {
    MakeToolbar();
    save->SetIsOn(true);
    // A folder where the picture should go: the write cannot replace it.
    toolbar->RecordSaved.Add(
        [](const LocalizeToolbar::SavedRecord& entry) { std::filesystem::create_directories(entry.picture / "x"); });
    Answer(200, AR::Testing::FoundAnswer("block-1", glm::mat4(1.0f)));
    ASSERT_TRUE(StepUntil([this] { return toolbar->PendingPictures() == 0; }));
    ASSERT_TRUE(toolbar->CurrentMessage().OnSome());
    EXPECT_THAT(toolbar->CurrentMessage().Value().Text, ::testing::StartsWith("[FAIL] write "));
    EXPECT_TRUE(toolbar->CurrentMessage().Value().IsError);
    Engine::FrameLoop::Step();
    EXPECT_EQ(indicator->color.r, 1.0f);
    EXPECT_EQ(indicator->color.g, 0.0f);
}

TEST_F(LocalizeToolbarTest, ARecordThatCannotBeWrittenLeavesNoMessageAndTheMapIsStillPlaced) {
    MakeToolbar();
    save->SetIsOn(true);
    std::filesystem::create_directories(data.path());
    // A plain file now occupies the path that should be the records' folder, so no record can be
    // created under it.
    Engine::WriteFileAtomically(toolbar->DataRootPath(), std::string_view("a file, not a folder"));
    int placed = 0;
    // Adds up the blocks of each update; the answer holds one block, so 1 shows that the update
    // still arrived after the failed save.
    tracker->LocalizationUpdate.Add(
        [&](const AR::VelaTrackerLocalizationUpdate& update) { placed += update.Blocks.size(); });
    Answer(200, AR::Testing::FoundAnswer("block-1", glm::mat4(1.0f)));
    EXPECT_EQ(placed, 1);
    EXPECT_EQ(toolbar->CurrentMessage().Value().Text, "");
    // No picture is queued for a record that could not be written.
    EXPECT_EQ(toolbar->PendingPictures(), 0);
}

TEST_F(LocalizeToolbarTest, RecordingFollowsLocalizationWhenTheRecordToggleIsOn) {
    MakeToolbar(true);
    EXPECT_TRUE(record->interactable());
    // Turning the toggle on does not start a recording by itself, even though localization is
    // running. The first pause therefore sends nothing, the next resume sends true and the last
    // pause sends false, which gives exactly two calls.
    record->SetIsOn(true);
    resolve->SetIsOn(true);  // pause: nothing was recording yet
    resolve->SetIsOn(false);
    resolve->SetIsOn(true);
    EXPECT_EQ(recorder->calls, (std::vector<bool>{true, false}));
}

TEST_F(LocalizeToolbarTest, WithoutARecordToolbarTheRecordToggleIsOffAndLocked) {
    MakeToolbar();
    EXPECT_FALSE(record->isOn());
    EXPECT_FALSE(record->interactable());
    // Click reports false because the toggle is locked, so a user cannot switch it on either.
    EXPECT_FALSE(record->Click());
}

TEST_F(LocalizeToolbarTest, ReplayedRecordsBecomeTheShownRecord) {
    // Created before the toolbar, which gets no pointer to it and has to find it in the scene.
    auto* playback = Engine::GameObject::Create("Playback")->AddComponent<FakePlayback>();
    MakeToolbar();
    Data::ResolveData replayed;
    // The response is optional and must be created before its status can be set.
    replayed.response.emplace();
    replayed.response->status = VelaTrackerLocalizationStatus::NotFound;
    // Listeners run inside Raise, so the record can be checked at once; only the text waits for
    // the next step.
    playback->ResolveUpdate.Raise(replayed);
    ASSERT_TRUE(toolbar->ResolveData().OnSome());
    EXPECT_EQ(toolbar->ResolveData().Value().response->status, VelaTrackerLocalizationStatus::NotFound);
    Engine::FrameLoop::Step();
    EXPECT_THAT(text->text(), HasSubstr("Status: NotFound"));
}

TEST_F(LocalizeToolbarTest, TheRecordTextShortensAddressesOfTheDomainItWasGiven) {
    auto* playback = Engine::GameObject::Create("Playback")->AddComponent<FakePlayback>();
    MakeToolbar();
    toolbar->LocalizationDomain = "loc.test";
    Data::ResolveData replayed;
    replayed.request = Data::RequestInfo{{"https://clsv5-api.loc.test/v5", "app-1"}};
    playback->ResolveUpdate.Raise(replayed);
    Engine::FrameLoop::Step();
    EXPECT_THAT(text->text(), HasSubstr("CLS: <clsv5-api>/v5"));

    // With the domain changed above, an address of the built-in one counts as foreign and must be
    // shown whole. The macro is a string literal that joins its neighbours at compile time.
    replayed.request = Data::RequestInfo{{"https://clsv5-api." VELA_LOCALIZATION_DOMAIN "/v5", "app-1"}};
    playback->ResolveUpdate.Raise(replayed);
    Engine::FrameLoop::Step();
    EXPECT_THAT(text->text(), HasSubstr("CLS: https://clsv5-api." VELA_LOCALIZATION_DOMAIN "/v5"));
}

TEST_F(LocalizeToolbarTest, SetupWithoutATrackerDeactivatesTheToolbarAndSaysWhy) {
    session = MakeSession();
    Engine::GameObject* canvas = Engine::GameObject::Create("LocalizeToolbar");
    auto* lonely = canvas->AddComponent<LocalizeToolbar>();
    try {
        lonely->Setup(session);
        FAIL() << "Setup accepted a session without a tracker";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "LocalizeToolbar disabled: ARSession or VelaTracker not found");
    }
    // The object must already be inactive when the exception arrives, so a caller that catches it
    // is not left with a half-working toolbar.
    EXPECT_FALSE(canvas->activeSelf());
    EXPECT_FALSE(lonely->ready());
}

TEST_F(LocalizeToolbarTest, TeardownFinishesQueuedPicturesAndSavesTheSettings) {
    MakeToolbar();
    save->SetIsOn(true);
    std::vector<std::filesystem::path> pictures;
    // Copies the path out, because the toolbar no longer exists when the file is checked.
    toolbar->RecordSaved.Add([&](const LocalizeToolbar::SavedRecord& entry) { pictures.push_back(entry.picture); });
    Answer(200, AR::Testing::FoundAnswer("block-1", glm::mat4(1.0f)));
    for (int i = 0; i < 4; ++i) Engine::FrameLoop::Step();  // handed to the worker, maybe not written
    // Destruction runs within this call and has to wait for the worker, which is why the picture
    // is checked straight away without polling.
    Engine::DestroyImmediate(toolbar->gameObject());
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(pictures[0]));
    // Nothing in this test saves the settings, so the file can only come from the toolbar.
    EXPECT_TRUE(std::filesystem::exists(Config::path()));
}

// The dialogs an editor was asked to show.
struct DialogLog : EditorServices {
    struct Shown {
        std::string title, message, ok;
    };
    bool DisplayDialog(const std::string& title, const std::string& message, const std::string& ok, const std::string&,
                       const std::string&) override {
        shown.push_back({title, message, ok});
        return true;
    }
    std::vector<Shown> shown;
};

// A plugin below the least version the toolbar takes: the editor shows "Version Not Match", a device
// shows nothing; both refuse it. This build's own plugin passes.
TEST(LocalizeToolbarVersion, APluginBelowTheLeastVersionIsRefusedWithTheEditorsDialog) {
    auto dialogs = std::make_shared<DialogLog>();
    EditorDelegate::Install(dialogs);
    for (const auto platform : {Engine::RuntimePlatform::LinuxEditor, Engine::RuntimePlatform::Android}) {
        Engine::Application::SetPlatform(platform);
        dialogs->shown.clear();
        try {
            LocalizeToolbar::CheckVersion("4.7.0+3000");
            ADD_FAILURE() << "a lower plugin passed";
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "package version not match");
        }
        if (platform == Engine::RuntimePlatform::LinuxEditor) {
            ASSERT_EQ(dialogs->shown.size(), 1u);
            EXPECT_EQ(dialogs->shown[0].title, "Version Not Match");
            EXPECT_EQ(dialogs->shown[0].message, "require Tessel Optic Plugin >= 4.7.0+3251");
            EXPECT_EQ(dialogs->shown[0].ok, "OK");
        } else {
            EXPECT_TRUE(dialogs->shown.empty());
        }
    }
    Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxEditor);
    dialogs->shown.clear();
    EXPECT_NO_THROW(LocalizeToolbar::CheckVersion());
    EXPECT_NO_THROW(LocalizeToolbar::CheckVersion("4.7.0+3251"));
    EXPECT_TRUE(dialogs->shown.empty());
    EditorDelegate::Install(nullptr);
    Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxPlayer);
}

// In the editor a right click outside the interface hides the toolbar's canvas and the next shows
// it; on a device it does nothing.
TEST_F(LocalizeToolbarTest, InTheEditorARightClickOutsideTheInterfaceTogglesTheCanvas) {
    for (const auto platform : {Engine::RuntimePlatform::LinuxEditor, Engine::RuntimePlatform::Android}) {
        Engine::Application::SetPlatform(platform);
        MakeToolbar();
        auto* canvas = toolbar->gameObject()->AddComponent<Engine::Canvas>();
        const auto click = [] {
            Engine::Input::PressMouseButton(1);
            Engine::FrameLoop::Step();
            Engine::Input::ReleaseMouseButton(1);
            Engine::FrameLoop::Step();
        };
        click();
        EXPECT_EQ(canvas->enabled(), platform != Engine::RuntimePlatform::LinuxEditor);
        click();
        EXPECT_TRUE(canvas->enabled());
        Engine::DestroyImmediate(toolbar->gameObject());
        Engine::DestroyImmediate(session->gameObject());
    }
    Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxPlayer);
}

// Inside the editor the toolbar takes its service and blocks from the studio tool of the scene: the
// one with blocks before one without, and logs which it used; every session frame the studio's block
// root follows the tracker's.
TEST_F(LocalizeToolbarTest, InTheEditorTheStudioToolGivesTheServiceAndTheBlocksFollowTheMap) {
    Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxEditor);
    Service::CLSInfo cls;
    cls.AppID = "studio-app";
    cls.ServerAddress = "https://cls.vela.example/localize/studio-app";
    cls.Access.APIKey = "key";
    cls.Access.APISecret = "secret";
    auto makeTool = [&](const char* name, bool withBlocks) {
        Engine::GameObject* object = Engine::GameObject::Create(name);
        object->AddComponent<Studio::StudioTool>();
        object->AddComponent<Studio::ServiceSpace>()->CLS = Optional<Service::CLSInfo>::CreateSome(cls);
        if (withBlocks)
            object->AddComponent<Studio::BlockUserSpace>()->Root = Engine::GameObject::Create("StudioBlocks", object);
        return object;
    };
    makeTool("Without blocks", false);
    Engine::GameObject* studio = makeTool("Studio", true);
    Engine::LogCapture log;
    MakeToolbar();
    EXPECT_TRUE(
        log.Contains(Engine::LogLevel::Info,
                     "setup Tessel.Vela.Validation.LocalizeToolbar using Studio, use blocks from StudioBlocks"));
    EXPECT_FALSE(tracker->UseGlobalServiceConfig());
    EXPECT_EQ(tracker->ServiceConfig().AppID, "studio-app");
    EXPECT_EQ(tracker->ServiceConfig().ServerAddress, cls.ServerAddress);
    EXPECT_TRUE(tracker->enabled());
    EXPECT_TRUE(tracker->ResultPoseType().EnableStabilization);

    Engine::Transform* root = tracker->MapHolder()->BlockRoot()->transform();
    root->SetPositionAndRotation({1.5f, 0.0f, -2.0f}, glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
    StepWithFrame(1);
    const Engine::Transform* own = studio->GetComponent<Studio::BlockUserSpace>()->Root->transform();
    EXPECT_NEAR(glm::distance(own->position(), root->position()), 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(own->rotation(), root->rotation())), 1.0f, 1e-5f);
    Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxPlayer);
}

// A toolbar that made its own session in the editor and finds no studio tool with a service says so
// for 100 seconds and switches itself off.
TEST_F(LocalizeToolbarTest, InTheEditorWithoutAUsableStudioToolAToolbarOnItsOwnSwitchesOff) {
    Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxEditor);
    Engine::GameObject::Create("No service")
        ->AddComponent<Studio::StudioTool>()
        ->gameObject()
        ->AddComponent<Studio::ServiceSpace>();
    Engine::LogCapture log;
    Engine::GameObject* canvas = Engine::GameObject::Create("LocalizeToolbar");
    AddToggle(canvas, "ResolveToggle", true);
    canvas->AddComponent<LocalizeToolbar>();
    Engine::FrameLoop::Step();
    const std::string error =
        "Tessel.Vela.Validation.LocalizeToolbar disabled: Usable Tessel.Vela.Studio.StudioTool not found";
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, error));
    EXPECT_FALSE(canvas->activeSelf());
    bool shown = false;
    for (const auto& message : AR::DiagnosticsController::AllVisibleMessages()) shown = shown || message.text == error;
    EXPECT_TRUE(shown);
    Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxPlayer);
}

// The engine's objects of a test without a fixture go with it.
struct ResetAfter {
    ~ResetAfter() { Engine::Reset(); }
};

TEST(StudioSetup, AFollowerNeverKeepsAChangeOfItsOwn) {
    const ResetAfter reset;
    Engine::Transform* target = Engine::GameObject::Create("Target")->transform();
    Engine::Transform* follow = Engine::GameObject::Create("Follow")->transform();
    target->SetLocalPosition({1, 2, 3});
    follow->hasChanged = false;
    SyncTransform(*target, *follow, true);
    EXPECT_EQ(follow->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_FALSE(target->hasChanged);
    EXPECT_FALSE(follow->hasChanged);
    follow->SetLocalPosition({9, 9, 9});  // moved on its own: put back
    SyncTransform(*target, *follow, true);
    EXPECT_EQ(follow->localPosition(), glm::vec3(1, 2, 3));
    SyncTransform(*target, *follow, true);  // nothing moved: nothing copied
    follow->SetLocalScale({2, 2, 2});
    follow->hasChanged = false;
    SyncTransform(*target, *follow, true);
    EXPECT_EQ(follow->localScale(), glm::vec3(2, 2, 2));
}

// Accessories: name labels for named nodes, none for numbered ones or those with a feature type, and
// the walk stops at the first node that cannot be shown.
TEST(StudioSetup, AnnotationAccessoriesLabelNamedNodesUntilOneCannotBeShown) {
    const ResetAfter reset;
    Engine::GameObject* root = Engine::GameObject::Create("Root");
    auto node = [&](const char* name, bool showable, const char* feature = nullptr) {
        Engine::GameObject* object = Engine::GameObject::Create(name, root);
        MapScene::AnnotationNodeInfo info;
        if (feature) info.FeatureType = Optional<std::string>::CreateSome(feature);
        object->AddComponent<MapScene::AnnotationNode>(info);
        object->AddComponent<Studio::AnnotationPlaceholder>()->Showable = showable;
        return object;
    };
    Engine::GameObject* door = node("Door", true);
    Engine::GameObject* numbered = node("Step_(1, 2)", true);
    Engine::GameObject* featured = node("Route", true, "nav");
    node("Hidden", false);
    Engine::GameObject* after = node("After", true);
    const Engine::Prefab panel("NamePanel", [](Engine::GameObject* parent) {
        Engine::GameObject* made = Engine::GameObject::Create("NamePanel", parent);
        made->AddComponent<Engine::TextMesh>();
        return made;
    });
    const Engine::Prefab axis("Axis",
                              [](Engine::GameObject* parent) { return Engine::GameObject::Create("Axis", parent); });
    AddAnnotationAccessories(*root, axis, panel);
    ASSERT_NE(door->FindChild("NamePanel"), nullptr);
    EXPECT_EQ(door->FindChild("NamePanel")->GetComponent<Engine::TextMesh>()->text, "Door");
    EXPECT_EQ(numbered->FindChild("NamePanel"), nullptr);
    EXPECT_EQ(featured->FindChild("NamePanel"), nullptr);
    EXPECT_EQ(after->FindChild("NamePanel"), nullptr);  // after the node that cannot be shown
    EXPECT_EQ(door->FindChild("Axis"), nullptr);        // it has a geometry
}

}  // namespace
}  // namespace Tessel::Vela::Validation
