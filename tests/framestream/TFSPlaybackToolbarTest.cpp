// The playback toolbar: Play/Pause/Replay/Open on a synthetic recording, progress, stepping and
// seeking, the mesh overlay's material around the main camera's rendering, and the refusals.
#include "ar/recording/FramePlayer.h"
#include "ar/session/ARSession.h"
#include "ar/session/DiagnosticsController.h"
#include "base/Log.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framestream/deskreplay/ReplayTimeline.h"
#include "framestream/playback/TFSPlaybackToolbar.h"
#include "framestream/record/SyntheticFrameStream.h"
#include "localize/Config.h"
#include "localize/UtilSession.h"
#include "localize/data/ResolveData.h"
#include "mapscene/TileMeshHolder.h"
#include "primitives/EditorDelegate.h"
#include "support/RecordFixtures.h"
#include "support/StepUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using Tessel::Testing::StepUntil;

namespace Tessel::Vela::Validation {
namespace {

using Engine::GameObject;

// Times are cut to whole seconds: 61.5 gives 01:01 and 125.9 gives 02:05. A long label keeps its
// first and last three characters around the dots, which makes nine, so a name of nine characters
// is left whole.
TEST(PlaybackTexts, ProgressAndFolderLabels) {
    EXPECT_EQ(PlaybackProgressText(61.5f, 125.9f), "01:01 / 02:05");
    EXPECT_EQ(ShortFolderLabel("2024-05-01_lobby"), "202...bby");
    EXPECT_EQ(ShortFolderLabel("short"), "short");
    EXPECT_EQ(ShortFolderLabel("ninechars"), "ninechars");
}

class PlaybackToolbarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        recordings = new Tessel::Testing::TemporaryFolder();
        AR::Synth::SyntheticOptions options;
        options.width = 64;
        options.height = 48;
        options.seconds = 2.0;
        options.framesPerSecond = 10;
        options.renderThreads = 1;
        Data::SyntheticFrameStream::Write(*recordings / "walk.tfs", options);
        options.seconds = 1.0;
        Data::SyntheticFrameStream::Write(*recordings / "short-walk.tfs", options);
    }
    static void TearDownTestSuite() {
        delete recordings;
        recordings = nullptr;
    }

    PlaybackToolbarTest() {
        Engine::Log::SetEchoToStandardError(false);
        Engine::Application::SetPersistentDataPath(data.path());
        // The toolbar works only on an editor platform; the test for other platforms overrides
        // this before it calls Build.
        Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxEditor);
        Config::ResetInstance();
        // Set on a fresh Config, so each test starts from the same recording whatever the test
        // before it stored there.
        Config::Instance().tfsPath = (*recordings / "walk.tfs").string();
        editor = std::make_shared<EditorServices>();
        EditorDelegate::Install(editor);
    }
    ~PlaybackToolbarTest() override {
        // The engine goes first, because a toolbar saves its opacity through Config when it is
        // destroyed. Resetting Config earlier would let that write land in the next instance.
        Engine::Reset();
        EditorDelegate::Install(nullptr);
        Config::ResetInstance();
        Engine::Log::SetEchoToStandardError(true);
    }

    // The image sits on the button's own object and serves as its target graphic, so a test can
    // read the button's colour there. The label is a child that starts with the control's name,
    // such as "Folder1".
    Engine::Button* AddButton(GameObject* parent, const char* name) {
        GameObject* object = GameObject::Create(name, parent);
        auto* image = object->AddComponent<Engine::Image>();
        auto* button = object->AddComponent<Engine::Button>();
        button->targetGraphic = image;
        GameObject::Create("Text", object)->AddComponent<Engine::Text>(name);
        return button;
    }

    // The camera, one mesh tile, a session and the toolbar with its controls; two frames to start.
    void Build(bool withTile = true) {
        GameObject* camera = GameObject::Create("Main Camera");
        // The mesh test depends on this camera being the main one, since the overlay's opacity
        // applies only around its rendering.
        camera->SetTag("MainCamera");
        mainCamera = camera->AddComponent<Engine::Camera>();
        if (withTile) tile = GameObject::Create("Tile")->AddComponent<MapScene::TileMeshHolder>();
        session = Util::CreateARSessionForFramePlayerValidation();
        GameObject* root = GameObject::Create("TFSPlaybackToolbar");
        for (const char* name : {"Play", "Pause", "Replay", "Open", "Folder1", "Folder2"}) AddButton(root, name);
        for (const char* name : {"TfsControl", "TvmControl", "AnnoControl", "LogControl"}) {
            // The toggles start switched on without running their change handlers.
            GameObject::Create(name, root)->AddComponent<Engine::Toggle>()->SetIsOnWithoutNotify(true);
        }
        GameObject::Create("TVMAlpha", root)->AddComponent<Engine::Slider>();
        // Two objects bear the name "TFSProgress": the slider below "Progress" and the text
        // directly below the root. The text is kept in a member so that no test has to look it up
        // by that shared name.
        GameObject* progress = GameObject::Create("Progress", root);
        GameObject::Create("TFSProgress", progress)->AddComponent<Engine::Slider>();
        progressText = GameObject::Create("TFSProgress", root)->AddComponent<Engine::Text>();
        // Added last, so that the camera, tile, session and all controls exist before the toolbar
        // first runs.
        toolbar = root->AddComponent<TFSPlaybackToolbar>();
        Engine::FrameLoop::Step();
        Engine::FrameLoop::Step();
    }

    GameObject* Control(const char* name) const { return toolbar->gameObject()->FindChild(name, true); }
    void Press(const char* name) { ASSERT_TRUE(Control(name)->GetComponent<Engine::Button>()->Click()) << name; }
    bool Shown(const char* name) const { return Control(name)->activeSelf(); }
    AR::FramePlayer* Player() const { return session->gameObject()->GetComponentInChildren<AR::FramePlayer>(true); }

    static Tessel::Testing::TemporaryFolder* recordings;
    Tessel::Testing::TemporaryFolder data;
    Engine::EngineScope engine;
    std::shared_ptr<EditorServices> editor;
    Engine::Camera* mainCamera = nullptr;
    MapScene::TileMeshHolder* tile = nullptr;
    AR::ARSession* session = nullptr;
    TFSPlaybackToolbar* toolbar = nullptr;
    Engine::Text* progressText = nullptr;
};

Tessel::Testing::TemporaryFolder* PlaybackToolbarTest::recordings = nullptr;

TEST_F(PlaybackToolbarTest, PlayPauseAndReplayDriveThePlayerAndTheButtons) {
    Build();
    ASSERT_TRUE(toolbar->ready());
    EXPECT_TRUE(Shown("Play"));
    EXPECT_FALSE(Shown("Pause"));
    EXPECT_FALSE(Shown("Folder1"));
    Press("Play");
    EXPECT_FALSE(Shown("Play"));
    EXPECT_TRUE(Shown("Pause"));
    ASSERT_TRUE(StepUntil([this] { return Player()->IsPlaying(); }));
    for (int i = 0; i < 30; ++i) Engine::FrameLoop::Step();  // half a second of the simulated clock
    EXPECT_NEAR(Player()->Time(), 0.5f, 0.05f);
    // The total reads 00:01 although the recording was made with 2.0 seconds. Texts are cut to
    // whole seconds, so any length just below two, such as the 1.9 s from the first to the last of
    // twenty frames 0.1 s apart, shows as one.
    EXPECT_EQ(progressText->text(), "00:00 / 00:01");

    Press("Pause");
    EXPECT_TRUE(Shown("Play"));
    const float paused = Player()->Time();
    for (int i = 0; i < 30; ++i) Engine::FrameLoop::Step();
    EXPECT_FLOAT_EQ(Player()->Time(), paused);  // pause holds the frame

    // Seeking and stepping take effect at once while paused, with no frame step in between. One
    // frame back is 0.1 s, so 1.5 becomes 1.4.
    toolbar->SeekTo(1.5f);
    EXPECT_NEAR(Player()->Time(), 1.5f, 1e-3);
    toolbar->StepFrames(-1);
    EXPECT_NEAR(Player()->Time(), 1.4f, 1e-3);

    Press("Replay");
    ASSERT_TRUE(StepUntil([this] { return Player()->IsPlaying(); }));
    // The player stood at 1.4 before, so a time below 0.2 shows a restart; the margin allows for
    // frames stepped while waiting.
    EXPECT_LT(Player()->Time(), 0.2f);
}

TEST_F(PlaybackToolbarTest, PlayedToTheEndThePlayButtonShowsAgain) {
    Build();
    Press("Play");
    // Waiting for playback to begin comes first. The player is not playing yet right after the
    // press, so the next wait alone would succeed at once.
    ASSERT_TRUE(StepUntil([this] { return Player()->IsPlaying(); }));
    ASSERT_TRUE(StepUntil([this] { return !Player()->IsPlaying(); }));  // 2 s of the simulated clock
    // One further frame gives the toolbar the chance to notice that the player has stopped and to
    // swap the buttons.
    Engine::FrameLoop::Step();
    EXPECT_TRUE(Shown("Play"));
    EXPECT_FALSE(Shown("Pause"));
}

// A result slot holds the answers saved for the recording played: opening another one empties it
// (their frame timestamps may coincide), opening the same one again keeps it.
TEST_F(PlaybackToolbarTest, OpeningAnotherRecordingEmptiesTheResultSlots) {
    Build();
    std::vector<TFSPlaybackToolbar::OpenedRecording> opened;
    toolbar->Opened.Add(
        [&opened](const TFSPlaybackToolbar::OpenedRecording& recording) { opened.push_back(recording); });
    const auto results = data.path() / "results";
    std::filesystem::create_directories(results);
    ResolveDataPlayer::Config config;
    config.folders = {results.string()};
    const struct {
        std::string recording;
        bool slotKept;
    } cases[] = {
        {(*recordings / "walk.tfs").string(), true},
        {(*recordings / "short-walk.tfs").string(), false},
    };
    for (const auto& c : cases) {
        toolbar->LoadResolveData(0, config, "lobby");
        ASSERT_TRUE(StepUntil([this] { return toolbar->resultPlayer(0) && toolbar->resultPlayer(0)->loaded(); }));
        Engine::Text* label = Control("Folder1")->GetComponentInChildren<Engine::Text>(true);
        EXPECT_EQ(label->text(), "lobby");
        editor->QueueFilePanelReply(c.recording);
        const std::size_t before = opened.size();
        Press("Open");
        ASSERT_TRUE(StepUntil([&] { return opened.size() > before; })) << c.recording;
        EXPECT_EQ(opened.back().path, c.recording);
        // Opened tells which slots it emptied, so that the screen can say why they are empty.
        EXPECT_EQ(opened.back().emptiedSlots, c.slotKept ? std::vector<int>{} : std::vector<int>{0}) << c.recording;
        EXPECT_EQ(toolbar->resultPlayer(0) != nullptr, c.slotKept) << c.recording;
        EXPECT_EQ(label->text(), c.slotKept ? "lobby" : "Folder1") << c.recording;
        ASSERT_TRUE(StepUntil([this] { return Player()->IsPlaying(); }));
        EXPECT_EQ(Player()->StreamPath().string(), c.recording);
    }
}

// Two result sets that answered the same frame: the first set's tick in the lower part of the
// timeline, the second's in the upper, with a gap between them, so that two answers of one status read
// as two rows and not as one tick of the whole height.
TEST_F(PlaybackToolbarTest, TwoSetsAnsweringOneFrameShowTwoTicksApartOnTheTimeline) {
    Build();
    Press("Play");  // opens the recording
    ASSERT_TRUE(StepUntil([this] { return Player()->IsPlaying(); }));
    Press("Pause");
    for (int slot = 0; slot < 2; ++slot) {
        auto facts = Tessel::Testing::TypicalResponseFacts();
        facts.frameTimestamp = Player()->StartTimestamp() + 0.5;
        const auto folder = data.path() / ("set" + std::to_string(slot));
        Data::ResolveData(facts).Save(folder);
        ResolveDataPlayer::Config config;
        config.folders = {folder.string()};
        toolbar->LoadResolveData(slot, config, "set" + std::to_string(slot));
    }
    ASSERT_TRUE(StepUntil([this] {
        return toolbar->resultPlayer(0) && toolbar->resultPlayer(0)->loaded() && toolbar->resultPlayer(1) &&
               toolbar->resultPlayer(1)->loaded();
    }));
    GameObject* line = GameObject::Create("Timeline");
    line->AddComponent<Engine::RectTransform>();
    ReplayTimeline timeline;
    timeline.Bind(line->AddComponent<Engine::Text>(""), nullptr);
    timeline.Rebuild(*toolbar);
    GameObject* first = line->FindChild("Mark", false);
    GameObject* second = line->FindChild("Mark2", false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto* lower = first->GetComponent<Engine::RectTransform>();
    const auto* upper = second->GetComponent<Engine::RectTransform>();
    EXPECT_EQ(lower->anchorMin.x, upper->anchorMin.x);  // the same frame
    EXPECT_EQ(lower->anchorMin.y, 0.0f);
    EXPECT_EQ(upper->anchorMax.y, 1.0f);
    EXPECT_GE(upper->anchorMin.y - lower->anchorMax.y, 0.1f);  // a gap of a tenth of the height at least
}

// A chosen file that cannot be played leaves the recording played before as it was, and says why.
TEST_F(PlaybackToolbarTest, ARecordingThatCannotBeOpenedLeavesThePlayedOneAsItWas) {
    const auto withoutSidecar = data.path() / "no-sidecar.tfs";
    std::filesystem::copy_file(*recordings / "walk.tfs", withoutSidecar);
    const auto garbage = data.path() / "garbage.tfs";
    std::ofstream(garbage) << "not a stream";
    std::filesystem::copy_file(*recordings / "walk.tfs.json", data.path() / "garbage.tfs.json");
    Build();
    std::vector<TFSPlaybackToolbar::OpenedRecording> opened;
    toolbar->Opened.Add(
        [&opened](const TFSPlaybackToolbar::OpenedRecording& recording) { opened.push_back(recording); });
    const auto results = data.path() / "results";
    std::filesystem::create_directories(results);
    ResolveDataPlayer::Config config;
    config.folders = {results.string()};
    toolbar->LoadResolveData(0, config, "lobby");
    ASSERT_TRUE(StepUntil([this] { return toolbar->resultPlayer(0) && toolbar->resultPlayer(0)->loaded(); }));
    Press("Play");
    ASSERT_TRUE(StepUntil([this] { return Player()->IsPlaying(); }));
    for (const auto& file : {withoutSidecar, garbage}) {
        editor->QueueFilePanelReply(file.string());
        Press("Open");
        ASSERT_TRUE(StepUntil([&] {
            for (const auto& message : AR::DiagnosticsController::AllVisibleMessages()) {
                if (message.text.starts_with("无法打开 " + file.string() + "：")) return true;
            }
            return false;
        })) << file;
        ASSERT_TRUE(StepUntil([this] { return Player()->IsPlaying(); })) << file;  // it was playing: it plays on
        EXPECT_EQ(Player()->StreamPath(), *recordings / "walk.tfs");
        EXPECT_EQ(Config::Instance().tfsPath, (*recordings / "walk.tfs").string());
        EXPECT_NE(toolbar->resultPlayer(0), nullptr);
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(PlaybackToolbarTest, PlayingARecordingWithoutItsSidecarSaysWhyAndStaysPaused) {
    const auto withoutSidecar = data.path() / "no-sidecar.tfs";
    std::filesystem::copy_file(*recordings / "walk.tfs", withoutSidecar);
    Config::Instance().tfsPath = withoutSidecar.string();
    Build();
    Press("Play");
    ASSERT_TRUE(StepUntil([&] {
        for (const auto& message : AR::DiagnosticsController::AllVisibleMessages()) {
            if (message.text.starts_with("无法播放 " + withoutSidecar.string() + "：")) return true;
        }
        return false;
    }));
    Engine::FrameLoop::Step();
    EXPECT_TRUE(Shown("Play"));
    EXPECT_FALSE(Shown("Pause"));
    EXPECT_FALSE(Player()->IsPlaying());
}

TEST_F(PlaybackToolbarTest, CancellingOpenResumesOnlyWhatWasPlaying) {
    Build();
    // No reply is queued in this test, so the file panel answers as if the user had cancelled.
    Press("Open");  // paused, cancelled
    EXPECT_EQ(editor->lastFilePanelTitle, "Open tfs file");
    EXPECT_EQ(editor->lastFilePanelExtension, "tfs");
    EXPECT_TRUE(Shown("Play"));
    Press("Play");
    ASSERT_TRUE(StepUntil([this] { return Player()->IsPlaying(); }));
    Press("Open");  // playing, cancelled
    EXPECT_TRUE(Shown("Pause"));
    ASSERT_TRUE(StepUntil([this] { return Player()->IsPlaying(); }));
}

TEST_F(PlaybackToolbarTest, TheMeshIsSeeThroughOnlyWhileTheMainCameraRenders) {
    Build();
    ASSERT_EQ(toolbar->tvmMaterials().size(), 1u);
    std::shared_ptr<Engine::Material> material = tile->material();
    // Tile and toolbar hold the same material object, so the alpha read through `material` is the
    // one the toolbar writes.
    ASSERT_EQ(material, toolbar->tvmMaterials()[0]);
    std::vector<float> seen;
    // The renderer runs inside Render, the only moment at which the overlay's opacity can be seen.
    // It captures locals by reference and so has to be taken out again before the test ends.
    Engine::Camera::SetRenderer([&](Engine::Camera&) { seen.push_back(material->color().a); });
    toolbar->TVMAlpha(0.4f);
    mainCamera->Render();
    // Switching the toggle off hides the mesh by alpha: the second rendering sees 0 although the
    // chosen opacity is still 0.4.
    Control("TvmControl")->GetComponent<Engine::Toggle>()->SetIsOn(false);
    mainCamera->Render();
    Engine::Camera::SetRenderer(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0], 0.4f);
    EXPECT_FLOAT_EQ(seen[1], 0.0f);
    EXPECT_EQ(material->color().a, 1.0f);  // opaque white outside the main camera's rendering
    EXPECT_TRUE(toolbar->isTvmHide());
}

TEST_F(PlaybackToolbarTest, TheStoredOpacityIsClampedBySliderAndSavedAtTheEnd) {
    // Stored before Build, because the toolbar takes its starting opacity from Config; 3.0 comes
    // out as 1.0.
    Config::Instance().tvmAlpha = 3.0f;
    Build();
    EXPECT_FLOAT_EQ(toolbar->tvmAlpha(), 1.0f);
    toolbar->TVMAlpha(0.25f);
    // Destroying the toolbar is what saves the opacity. The check then loads the file itself,
    // since the instance in memory would not prove that anything was written.
    Engine::DestroyImmediate(toolbar->gameObject());
    EXPECT_FLOAT_EQ(Config::Load(Config::path()).tvmAlpha, 0.25f);
}

TEST_F(PlaybackToolbarTest, AResultFileOfNeitherKindLeavesItsButtonWhite) {
    Build();
    // The text is valid JSON, so it is turned down for its content and not for its syntax.
    Tessel::Testing::WriteWholeFile(data / "2024-05-01_lobby.json", R"({"unrelated":true})");
    editor->QueueFilePanelReply((data / "2024-05-01_lobby.json").string());
    auto* folder = Control("Folder1");
    // The folder buttons are hidden after Build, so this one is shown by hand before it is
    // pressed.
    folder->SetActive(true);
    Press("Folder1");
    const Engine::Color colour = folder->GetComponent<Engine::Image>()->color;
    EXPECT_EQ(colour.r, 1.0f);
    // The expected alpha is 91/255, which is 0.35686275.
    EXPECT_NEAR(colour.a, 0.35686275f, 1e-6);
    EXPECT_EQ(toolbar->resultPlayer(0), nullptr);
}

TEST_F(PlaybackToolbarTest, OutsideTheEditorTheToolbarOnlyWarns) {
    // Both the platform and the log capture have to be in place before Build, since the warning
    // comes while the toolbar starts.
    Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
    Engine::LogCapture log;
    Build();
    EXPECT_FALSE(toolbar->ready());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning,
                             "Tessel.Vela.Validation.TFSPlaybackToolbar can only be used in editor. Please remove the "
                             "tool(s) before build."));
    // The button itself still accepts the click; what is checked is that nothing starts to play.
    Press("Play");
    EXPECT_FALSE(Player()->IsPlaying());
}

TEST_F(PlaybackToolbarTest, SetupWithoutAnActivePlayerDisablesTheToolbar) {
    Build();
    // Build has left a working toolbar, so this second Setup fails only because the player's
    // object is now inactive. It both throws and deactivates the toolbar's own object.
    Player()->gameObject()->SetActive(false);
    EXPECT_THROW(toolbar->Setup(session), std::logic_error);
    EXPECT_FALSE(toolbar->gameObject()->activeSelf());
}

}  // namespace
}  // namespace Tessel::Vela::Validation
