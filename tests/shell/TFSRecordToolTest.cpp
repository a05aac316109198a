// The recording tool: the name panel's rules and tips, a recording under the typed name in the folder
// of the day and the return to the name panel, the location permission, failures and the advice.
#include "ar/session/ARComponentPicker.h"
#include "ar/session/ARSession.h"
#include "ar/sources/CameraDeviceFrameSource.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/recording/FrameRecorder.h"
#include "ar/sources/ManualFrameSource.h"
#include "ar/runtime/TesselController.h"
#include "engine/platform/AndroidPermissions.h"
#include "engine/platform/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "framestream/record/RecordClock.h"
#include "framestream/record/TFSRecordToolbar.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "mapscene/LocationService.h"
#include "shell/overlays/DiagnosticsOverlayView.h"
#include "shell/dialogs/MessageTip.h"
#include "shell/controllers/TFSRecordTool.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Tessel::Vela::Toolbox {
namespace {

using Engine::GameObject;

// Frames are 1/60 of a second apart, starting at 10 seconds. The image buffer must match its size:
// 8 * 6 pixels with three channels take 144 bytes, and the camera parameters state the same 8 by
// 6.
std::shared_ptr<const AR::InputFrameData> Frame(int i) {
    auto frame = std::make_shared<AR::InputFrameData>();
    frame->index = i;
    frame->timestamp = 10.0 + i / 60.0;
    frame->hasSpatialInformation = true;
    frame->trackingStatus = AR::MotionTrackingStatus::Tracking;
    frame->cameraParameters = {{8, 6}, {10.0f, 10.0f}, {4.0f, 3.0f}, AR::CameraDeviceType::Back, 0};
    frame->image = AR::ImageBuffer::FromRgb(8, 6, std::vector<std::uint8_t>(8 * 6 * 3, 90));
    return frame;
}

class RecordToolTest : public ::testing::Test {
protected:
    // The members exist by now, so the temporary folder can become the data path before SetUp
    // builds the tool. Location and permission state is static and might still hold what an
    // earlier test set.
    RecordToolTest() {
        Engine::Log::SetEchoToStandardError(false);
        Engine::Application::SetPersistentDataPath(folder.path());
        MapScene::LocationService::Reset();
        Engine::AndroidPermissions::Reset();
    }
    // The engine is reset first, while the members and the folder still exist. The step length is
    // restored because the ten-minute test changes it for the whole process.
    ~RecordToolTest() override {
        Engine::Reset();
        MapScene::LocationService::Reset();
        Engine::AndroidPermissions::Reset();
        Engine::FrameLoop::SetStepSeconds(1.0 / 60.0);
        Engine::Log::SetEchoToStandardError(true);
    }

    // Builds the scene by hand: the tip, the visible name panel, the hidden record panel and the
    // tool. The tool's fields are filled after it is added, and the single step at the end lets it
    // start with them in place.
    void SetUp() override {
        GameObject* tipObject = GameObject::Create("MessageTip");
        auto* tip = tipObject->AddComponent<MessageTip>();
        GameObject* tipPanel = GameObject::Create("MsgTip", tipObject);
        tipLabel = GameObject::Create("Text", tipPanel)->AddComponent<Engine::Text>();
        tip->MsgTip = tipPanel;

        GameObject* canvas = GameObject::Create("Canvas");
        GameObject* login = GameObject::Create("LoginPanel", canvas);
        GameObject* record = GameObject::Create("RecordPanel", canvas);
        record->SetActive(false);
        tool = canvas->AddComponent<TFSRecordTool>();
        tool->LoginPanel = login;
        tool->RecordPanel = record;
        tool->TfsFilename = GameObject::Create("TfsFilename", login)->AddComponent<Engine::InputField>();
        tool->Text = GameObject::Create("Text", record)->AddComponent<Engine::Text>();
        // A template is a function that builds a new session each time. It holds a manual source,
        // which Run feeds with frames, beside a camera device source, which the Android test looks
        // for. The recorder starts disabled.
        tool->ARSessionTemplate = Engine::Prefab("ARSession", [](GameObject* parent) {
            GameObject* root = GameObject::Create("ARSession", parent);
            root->AddComponent<AR::TesselController>();
            auto* session = root->AddComponent<AR::ARSession>();
            GameObject::Create("CameraDeviceFrameSource", root)->AddComponent<AR::CameraDeviceFrameSource>();
            GameObject::Create("ManualFrameSource", root)->AddComponent<AR::ManualFrameSource>();
            GameObject::Create("FrameRecorder", root)->AddComponent<AR::FrameRecorder>()->SetEnabled(false);
            session->Picker()->FrameRecorder = AR::SingleSelection::FirstAvailableActiveChild;
            return root;
        });
        tool->TFSRecordToolbarTemplate = Engine::Prefab("TFSRecordToolbar", [](GameObject* parent) {
            GameObject* root = GameObject::Create("TFSRecordToolbar", parent);
            GameObject::Create("StartRecord", root)->AddComponent<Engine::Button>();
            GameObject::Create("StopRecord", root)->AddComponent<Engine::Button>();
            GameObject::Create("Time", root)->AddComponent<Engine::Text>();
            return root;
        });
        Engine::FrameLoop::Step();
    }

    // Pushes one frame before each engine step, provided a session with a manual source exists.
    // The counter advances even without one, so indices and timestamps keep rising from one
    // session to the next.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (AR::ARSession* session = tool->session()) {
                if (auto* source = session->gameObject()->GetComponentInChildren<AR::ManualFrameSource>()) {
                    source->Push(Frame(pushed));
                }
            }
            ++pushed;
            Engine::FrameLoop::Step();
        }
    }

    // Steps (in real time too: the sidecar is written on a worker) until `done` holds.
    template <class Done> bool RunUntil(Done done) {
        // The limit is in real time, since the worker does not follow the engine's clock. After 20
        // seconds the result is false, which lets the caller's assertion fail instead of hanging;
        // the short sleep gives the worker time to run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The tip on screen and those queued after it.
    std::vector<std::string> Tips() const {
        std::vector<std::string> tips;
        if (tipLabel->gameObject()->activeInHierarchy()) tips.push_back(tipLabel->text());
        if (MessageTip* tip = MessageTip::Active()) {
            for (const auto& [text, stay] : tip->queued()) {
                // A text equal to the one before it is skipped, so a tip that is on screen and
                // still in the queue appears once.
                if (tips.empty() || tips.back() != text) tips.push_back(text);
            }
        }
        return tips;
    }
    bool Tipped(const std::string& text) const {
        const auto tips = Tips();
        return std::find(tips.begin(), tips.end(), text) != tips.end();
    }

    std::filesystem::path DayFolder() const {
        return Validation::RecordClock::DayFolder(folder.path(), Validation::Data::LocalNow());
    }

    // Types `name`, prepares, records `frames` frames and stops; returns when the tool is idle again.
    void RecordAs(const std::string& name, int frames) {
        // The two frames before Record give the new session time to start. After FinishRecord the
        // session pointer turning null marks the end of saving, and two more frames let the
        // resulting tip come up. The assertions leave this helper only, not the test that called
        // it.
        tool->TfsFilename->SetText(name);
        tool->PrepareRecord();
        ASSERT_NE(tool->toolbar(), nullptr);
        Run(2);
        tool->toolbar()->Record(true);
        Run(frames);
        tool->FinishRecord();
        ASSERT_TRUE(RunUntil([this] { return tool->session() == nullptr; }));
        Run(2);
    }

    Tessel::Testing::TemporaryFolder folder;
    Engine::EngineScope engine;
    TFSRecordTool* tool = nullptr;
    Engine::Text* tipLabel = nullptr;
    int pushed = 0;
};

TEST_F(RecordToolTest, TheNameFieldKeepsOnlyLettersDigitsUnderscoreAndDash) {
    // The space and the slash are dropped one by one while the rest is kept. The limit is 100
    // characters: with the field full, a further typed "y" has no effect.
    tool->TfsFilename->TypeText("a b/c");
    EXPECT_EQ(tool->TfsFilename->text(), "abc");
    tool->TfsFilename->SetText(std::string(100, 'x'));
    tool->TfsFilename->TypeText("y");
    EXPECT_EQ(tool->TfsFilename->text(), std::string(100, 'x'));
    tool->TfsFilename->SetText("Walk_2-b");
    EXPECT_EQ(tool->TfsFilename->text(), "Walk_2-b");
}

// Refusal happens before anything is built: no session exists and the name panel stays open.
TEST_F(RecordToolTest, AnEmptyNameIsRefusedWithATip) {
    tool->PrepareRecord();
    Run(1);
    EXPECT_TRUE(Tipped(TFSRecordTool::EmptyNameTip));
    EXPECT_EQ(tool->session(), nullptr);
    EXPECT_TRUE(tool->LoginPanel->activeSelf());
}

// Location is allowed and a fix is present before the session is built, so the recorded frames can
// carry it. The rest follows one recording through its tips: started, saving, done.
TEST_F(RecordToolTest, RecordsUnderTheTypedNameAndReturnsToTheNamePanel) {
    MapScene::LocationService::SetEnabledByUser(true);
    MapScene::LocationService::SetFix(MapScene::LocationFix{31.0f, 121.0f, 5.0f, 3.0f, 4.0f, 1.0});
    tool->TfsFilename->SetText("lobby");
    tool->PrepareRecord();
    EXPECT_FALSE(tool->LoginPanel->activeSelf());
    EXPECT_TRUE(tool->RecordPanel->activeSelf());
    // The user types just "lobby"; the tool adds the .tfs ending and chooses the folder of the day
    // below the data path.
    EXPECT_EQ(tool->toolbar()->SavePath, DayFolder().string());
    EXPECT_EQ(tool->toolbar()->FileName, "lobby.tfs");
    Run(2);
    // The second line names the frame source and the tracking state of the latest frames, which is
    // Tracking because Frame sets it so.
    EXPECT_EQ(tool->Text->text(), "Device Model: PC \nManual (Tracking)");
    tool->toolbar()->Record(true);
    Run(1);
    EXPECT_TRUE(Tipped("开始录制 lobby.tfs"));
    Run(8);
    tool->FinishRecord();
    Run(1);
    EXPECT_TRUE(Tipped(TFSRecordTool::SavingTip));
    // The session stays alive while the files are being saved, so the done tip and the return to
    // the name panel are checked only after it is gone.
    ASSERT_TRUE(RunUntil([this] { return tool->session() == nullptr; }));
    Run(1);
    EXPECT_TRUE(Tipped(TFSRecordTool::DoneTip));
    EXPECT_TRUE(tool->LoginPanel->activeSelf());
    EXPECT_FALSE(tool->RecordPanel->activeSelf());

    // The sidecar is named after the whole recording file, with .json added. Its last device input
    // must hold the location that was set at the start.
    const auto sidecar = Validation::Data::FromRecordJson<Validation::Data::FrameData>(
        Tessel::Testing::ReadWholeFile(DayFolder() / "lobby.tfs.json"));
    ASSERT_FALSE(sidecar.deviceInput.empty());
    EXPECT_TRUE(sidecar.deviceInput.back().location.OnSome());
    EXPECT_TRUE(std::filesystem::exists(DayFolder() / "lobby.tfs"));
}

// A real recording produces the files first, so the second attempt meets what the tool itself
// wrote.
TEST_F(RecordToolTest, AUsedNameOrALeftoverSidecarIsRefused) {
    RecordAs("test", 4);
    tool->TfsFilename->SetText("test");
    tool->PrepareRecord();
    Run(1);
    EXPECT_EQ(tool->session(), nullptr);
    EXPECT_TRUE(Tipped(TFSRecordTool::NameTakenTip));

    // Here just the sidecar exists and no orphan.tfs, yet the name is refused as well.
    Tessel::Testing::WriteWholeFile(DayFolder() / "orphan.tfs.json", "{}");
    tool->TfsFilename->SetText("orphan");
    tool->PrepareRecord();
    EXPECT_EQ(tool->session(), nullptr);
}

// A plain file occupies the path of the day folder, so the folder cannot be created. RecordAs
// still gets its toolbar and runs to the end; the failure shows as a tip afterwards, and the user
// is back at the name panel.
TEST_F(RecordToolTest, ARecordingThatCannotBeSavedIsReportedAsFailed) {
    std::filesystem::create_directories(DayFolder().parent_path());
    Tessel::Testing::WriteWholeFile(DayFolder(), "a file where the day folder belongs");
    RecordAs("blocked", 4);
    EXPECT_TRUE(Tipped(TFSRecordTool::FailedTip));
    EXPECT_TRUE(tool->LoginPanel->activeSelf());
}

// Location is left as the reset made it, not allowed by the user. The refusal appears among the
// diagnostic messages, not as a tip, and it does not block recording: the frames simply carry no
// location.
TEST_F(RecordToolTest, ARefusedPermissionIsShownAndLocationComesLater) {
    tool->TfsFilename->SetText("nolocation");
    tool->PrepareRecord();
    Run(3);
    bool shown = false;
    for (const auto& message : AR::DiagnosticsController::AllVisibleMessages()) {
        shown = shown || message.text == TFSRecordTool::PermissionRefused;
    }
    EXPECT_TRUE(shown);
    tool->toolbar()->Record(true);
    Run(3);
    EXPECT_TRUE(tool->toolbar()->currentFrameData()->deviceInput.back().location.OnNone());
    // The user switches location on: the provider starts by itself and fixes are recorded.
    MapScene::LocationService::SetEnabledByUser(true);
    // The fix arrives in the middle of the recording, which goes on without a restart; frames
    // taken from then on have a location.
    MapScene::LocationService::SetFix(MapScene::LocationFix{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0});
    Run(3);
    EXPECT_TRUE(tool->toolbar()->currentFrameData()->deviceInput.back().location.OnSome());
    EXPECT_TRUE(tool->toolbar()->IsRecording());
}

// The refusal is on screen (the overlay's strip), and it goes with the session when the recording
// panel gives way to the name panel: it does not linger on the next screen.
TEST_F(RecordToolTest, TheRefusedPermissionIsOnScreenWhileTheSessionLastsAndNotAfter) {
    Engine::GameObject* holder = Engine::GameObject::Create("DiagnosticsOverlay");
    Engine::GameObject* panel = Engine::GameObject::Create("Panel", holder);
    auto* view = holder->AddComponent<DiagnosticsOverlayView>();
    view->Label = Engine::GameObject::Create("Text", panel)->AddComponent<Engine::Text>();
    view->Panel = panel;
    Run(2);
    EXPECT_FALSE(panel->activeSelf());
    tool->TfsFilename->SetText("nolocation");
    tool->PrepareRecord();
    Run(3);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(view->Label->text(), TFSRecordTool::PermissionRefused);
    tool->ClearRecord();
    Run(3);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(view->CurrentText(), "");
}

// The platform is set before PrepareRecord, which builds the session according to it. Finding the
// camera source needs the argument true, because its object is already inactive.
TEST_F(RecordToolTest, OnAndroidThePermissionIsAskedAndTheCameraDeviceIsOff) {
    Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
    MapScene::LocationService::SetEnabledByUser(true);
    tool->TfsFilename->SetText("phone");
    tool->PrepareRecord();
    auto* camera = tool->session()->gameObject()->GetComponentInChildren<AR::CameraDeviceFrameSource>(true);
    EXPECT_FALSE(camera->gameObject()->activeSelf());
    Run(2);
    // On this platform the user's general setting is not enough: one request is pending, and it
    // has to be granted before the fix can reach the recorded frames.
    EXPECT_EQ(Engine::AndroidPermissions::pendingRequests(), 1);
    EXPECT_TRUE(Engine::AndroidPermissions::Answer(Engine::PermissionAnswer::Granted));
    MapScene::LocationService::SetFix(MapScene::LocationFix{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0});
    tool->toolbar()->Record(true);
    Run(2);
    EXPECT_TRUE(tool->toolbar()->currentFrameData()->deviceInput.back().location.OnSome());
}

// With a step of one second, 600 frames are exactly ten minutes. The advice must not be there yet
// at that point, must appear within two more frames, and must not be repeated in the next 30.
TEST_F(RecordToolTest, TheTenMinuteAdviceComesOncePerRecording) {
    tool->TfsFilename->SetText("long");
    tool->PrepareRecord();
    Run(2);
    Engine::FrameLoop::SetStepSeconds(1.0);
    tool->toolbar()->Record(true);
    auto advised = [this] {
        int count = 0;
        // The comparison adds 1 for each queued entry with that text, so a repeated advice would
        // show up as 2.
        for (const auto& [text, stay] : MessageTip::Active()->queued()) count += text == TFSRecordTool::OverLengthTip;
        return count;
    };
    Run(600);
    EXPECT_EQ(advised(), 0);
    Run(2);
    EXPECT_EQ(advised(), 1);
    Run(30);
    EXPECT_EQ(advised(), 1);
}

}  // namespace
}  // namespace Tessel::Vela::Toolbox
