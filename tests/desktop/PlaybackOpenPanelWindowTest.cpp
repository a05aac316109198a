// The desk replay's Open in a real window on a private Xvfb display: the file-open panel is drawn over
// the playing recording, lists the recordings of its folder, and cancelling it (Escape, pressed while
// the panel waits) lets the replay play on. Set VELA_SCREENSHOT_DIR to keep the picture for a look.
#include "XvfbDisplay.h"

#include "ar/recording/FramePlayer.h"
#include "desktop/DesktopBackend.h"
#include "desktop/panels/DesktopEditorServices.h"
#include "engine/platform/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Time.h"
#include "engine/ui/Button.h"
#include "framestream/record/SyntheticFrameStream.h"
#include "framestream/playback/TFSPlaybackToolbar.h"
#include "localize/Config.h"
#include "primitives/EditorDelegate.h"
#include "scenes/PlaybackScene.h"
#include "support/PictureFile.h"
#include "support/RecordFixtures.h"
#include "support/StepUntil.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

using Tessel::Testing::StepUntil;

namespace {

using namespace Tessel::Engine;
using namespace Tessel::Engine::Desktop;
using Tessel::Vela::Validation::Config;
using Tessel::Vela::Validation::TFSPlaybackToolbar;

class PlaybackOpenPanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELA_REQUIRE_DISPLAY();
        Log::SetEchoToStandardError(false);
        Tessel::AR::Synth::SyntheticOptions options;
        options.width = 160;
        options.height = 120;
        options.seconds = 3.0;
        options.framesPerSecond = 10;
        options.renderThreads = 1;
        for (const char* name : {"walk.tfs", "lobby-walk.tfs"}) {
            Tessel::Vela::Validation::Data::SyntheticFrameStream::Write(folder.path() / name, options);
        }
        Application::SetPersistentDataPath(folder.path() / "data");
        Application::SetPlatform(RuntimePlatform::LinuxEditor);
        Config::ResetInstance();
        editor = std::make_shared<DesktopEditorServices>(std::vector<std::filesystem::path>{folder.path()});
        editor->RegisterMaterial("TVMMesh", [] { return std::make_shared<Material>("Tessel/TVMMesh"); });
        Tessel::Vela::EditorDelegate::Install(editor);
        DesktopConfig config;
        config.realClock = false;
        config.width = 960;
        config.height = 540;
        backend = std::make_unique<DesktopBackend>(config);
        ASSERT_TRUE(backend->Open()) << backend->error();
    }
    void TearDown() override {
        if (backend) backend->Close();
        Reset();
        Tessel::Vela::EditorDelegate::Install(nullptr);
        Config::ResetInstance();
        Log::SetEchoToStandardError(true);
    }

    std::filesystem::path Picture(const std::string& name) const {
        const char* keep = std::getenv("VELA_SCREENSHOT_DIR");
        return (keep ? std::filesystem::path(keep) : folder.path()) / name;
    }

    Tessel::Testing::TemporaryFolder folder;
    EngineScope engine;
    std::shared_ptr<DesktopEditorServices> editor;
    std::unique_ptr<DesktopBackend> backend;
};

TEST_F(PlaybackOpenPanelWindowTest, OpenDrawsThePanelOverTheReplayAndCancellingPlaysOn) {
    Tessel::Vela::Toolbox::Scenes::PlaybackSceneSettings settings;
    settings.recording = (folder.path() / "walk.tfs").string();
    settings.autoPlay = true;
    Tessel::Vela::Toolbox::Scenes::BuildPlaybackScene(settings);
    auto* toolbar = GameObject::FindObjectOfType<TFSPlaybackToolbar>();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(StepUntil([&] { return toolbar->player() && toolbar->player()->IsPlaying(); }));
    for (int i = 0; i < 20; ++i) FrameLoop::Step();
    const float before = toolbar->player()->Time();

    const auto picture = Picture("playback-open-panel.png");
    std::filesystem::remove(picture);
    backend->RequestScreenshot(picture, Time::frameCount());
    // The panel waits for its answer in its own frame loop; a hand presses Escape once it was seen.
    const std::uint32_t window = backend->windowId();
    std::thread hand([window, picture] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(picture) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = window;
        event.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&event);
    });
    GameObject* open = toolbar->gameObject()->FindChild("Open", true);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->GetComponent<Button>()->Click());
    hand.join();
    EXPECT_EQ(editor->lastFilePanelTitle, "Open tfs file");
    EXPECT_FALSE(backend->screenshotFailure().has_value());
    ASSERT_TRUE(std::filesystem::exists(picture));
    // Left of the localize toolbar's switches, above the panel, the replayed camera image still shows
    // (dimmed): the window stands under the panel instead of going black.
    Texture2D shot(1, 1);
    std::string error;
    ASSERT_TRUE(Tessel::Testing::ReadPictureFile(picture, shot, error)) << error;
    double sum = 0;
    int count = 0;
    for (int y = shot.height() - 60; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width() / 3; ++x) {
            const Color32 p = shot.GetPixel32(x, y);
            sum += p.r + p.g + p.b;
            count += 3;
        }
    }
    EXPECT_GT(sum / count, 20.0);

    // Cancelled while playing: the same recording plays on from where it was.
    ASSERT_TRUE(StepUntil([&] { return toolbar->player()->IsPlaying() && toolbar->player()->Time() > before; }));
    EXPECT_EQ(toolbar->player()->StreamPath(), folder.path() / "walk.tfs");
}

}  // namespace
