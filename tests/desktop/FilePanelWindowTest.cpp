// The file-open panel in a real window on a private Xvfb display: it runs its own frame loop until
// the user answers, keys and window events pushed into SDL's queue answer it, and its picture is
// written for a look.
#include "ModalWindowTestBase.h"
#include "XvfbDisplay.h"

#include "desktop/DesktopBackend.h"
#include "desktop/panels/DesktopEditorServices.h"
#include "desktop/panels/FilePanel.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace Tessel::Engine;
using namespace Tessel::Engine::Desktop;
namespace fs = std::filesystem;

// Gives each test its own folder with a subfolder, two tfs files and a txt file that a "tfs" panel
// leaves out. No window is opened here: a test that needs one calls OpenWindow itself, and the two
// reply and start-folder tests run without it.
class FilePanelWindowTest : public Tessel::Testing::ModalWindowTestBase {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process share the path, so leftovers are removed first.
        root = fs::temp_directory_path() / ("vela-file-panel-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "day-2026-12-25");
        for (const char* name : {"walk.tfs", "office.tfs", "notes.txt"}) std::ofstream(root / name) << "x";
    }
    void TearDown() override {
        // This override replaces the base's, so the window closes only because of this call.
        // Without a window it does nothing.
        ModalWindowTestBase::TearDown();
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(FilePanelWindowTest, WithoutAWindowTheQueuedReplyAnswers) {
    DesktopEditorServices services({root});
    // Nothing creates this file: the reply comes back as queued.
    services.QueueFilePanelReply(std::string("/recordings/walk.tfs"));
    const auto chosen = services.OpenFilePanel("Open tfs file", "", "tfs");
    ASSERT_TRUE(chosen.OnSome());
    EXPECT_EQ(chosen.Value(), "/recordings/walk.tfs");
    // The first call used up the only reply, so the same call now returns none instead of waiting.
    EXPECT_FALSE(services.OpenFilePanel("Open tfs file", "", "tfs").OnSome());
    EXPECT_EQ(services.lastFilePanelExtension, "tfs");
}

TEST_F(FilePanelWindowTest, StartsInTheGivenFolderElseTheFallback) {
    // The fallbacks are tried in order: the first does not exist, so the second is the one
    // expected below.
    DesktopEditorServices services({root / "absent", root / "day-2026-12-25"});
    EXPECT_EQ(services.StartFolder(root.string()), root);
    EXPECT_EQ(services.StartFolder(""), root / "day-2026-12-25");
    // A path to a file is no folder, and its parent is not tried either: the fallback is used.
    EXPECT_EQ(services.StartFolder((root / "walk.tfs").string()), root / "day-2026-12-25");
    // Once a file was chosen, a panel for that extension without a folder of its own starts in its folder.
    services.QueueFilePanelReply((root / "walk.tfs").string());
    ASSERT_TRUE(services.OpenFilePanel("Open tfs file", "", "tfs").OnSome());
    // The remembered folder is kept per extension: "tfs" now starts in root, "json" still in the
    // fallback, and an existing folder passed in wins over both.
    EXPECT_EQ(services.StartFolder("", "tfs"), root);
    EXPECT_EQ(services.StartFolder("", "json"), root / "day-2026-12-25");
    EXPECT_EQ(services.StartFolder((root / "day-2026-12-25").string(), "tfs"), root / "day-2026-12-25");
}

TEST_F(FilePanelWindowTest, EscapeCancelsAndTheCallReturnsNone) {
    VELA_REQUIRE_DISPLAY();
    OpenWindow();
    DesktopEditorServices services;
    // Queued before the call, because OpenFilePanel returns only once answered. It must follow
    // OpenWindow, since PushKey reads the window's id from the backend.
    PushKey(SDLK_ESCAPE);
    EXPECT_FALSE(services.OpenFilePanel("Open tfs file", root.string(), "tfs").OnSome());
    EXPECT_EQ(services.lastFilePanelTitle, "Open tfs file");
    EXPECT_FALSE(backend->modalOpen());
}

TEST_F(FilePanelWindowTest, AQueuedChoiceAnswersBeforeThePanelIsDrawn) {
    VELA_REQUIRE_DISPLAY();
    OpenWindow();
    DesktopEditorServices services;
    services.QueueFilePanelReply((root / "office.tfs").string());
    PushKey(SDLK_ESCAPE);  // would cancel a drawn panel
    const auto chosen = services.OpenFilePanel("Open tfs file", root.string(), "tfs");
    // The reply can end the call with Escape still queued; dropping it keeps it from answering a
    // later test's panel.
    SDL_FlushEvent(SDL_KEYDOWN);
    ASSERT_TRUE(chosen.OnSome());
    EXPECT_EQ(chosen.Value(), (root / "office.tfs").string());
    EXPECT_FALSE(services.HasFilePanelReply());
}

TEST_F(FilePanelWindowTest, ClosingTheWindowCancelsAndEndsTheFrameLoop) {
    VELA_REQUIRE_DISPLAY();
    OpenWindow();
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = backend->windowId();
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
    FilePanel panel("Open tfs file", root, "tfs");
    // RunModal returns false when the loop ends without the callback reporting an answer.
    EXPECT_FALSE(backend->RunModal([&](const ModalKeys& keys) { return panel.Draw(keys.escape, keys.enter); }));
    EXPECT_TRUE(FrameLoop::quitRequested());
    Reset();  // the next test starts without the quit request
}

TEST_F(FilePanelWindowTest, AClickSelectsAFileAndReturnOpensIt) {
    VELA_REQUIRE_DISPLAY();
    OpenWindow();
    FilePanel panel("Open tfs file", root, "tfs");
    // Rows as laid out in the 540 x 960 window with the default font: folder, office.tfs, walk.tfs.
    const int x = 80, walkRow = 276;
    // Press and release differ only in type, and both land on the walk.tfs row. Another folder or
    // tfs file in the fixture that sorts before it would shift that row.
    auto pushButton = [&](Uint32 type) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = backend->windowId();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = walkRow;
        SDL_PushEvent(&event);
    };
    int frames = 0;
    ASSERT_TRUE(backend->RunModal([&](const ModalKeys& keys) {
        const bool answered = panel.Draw(keys.escape, keys.enter);
        ++frames;
        // Each event is pushed after a frame's Draw, so a later frame sees it: the pointer moves
        // onto the row first, then press, release and Return follow one frame apart.
        if (frames == 2) {
            SDL_Event motion{};
            motion.type = SDL_MOUSEMOTION;
            motion.motion.windowID = backend->windowId();
            motion.motion.x = x;
            motion.motion.y = walkRow;
            SDL_PushEvent(&motion);
        }
        if (frames == 3) pushButton(SDL_MOUSEBUTTONDOWN);
        if (frames == 4) pushButton(SDL_MOUSEBUTTONUP);
        if (frames == 5) PushKey(SDLK_RETURN);
        // Frame 51 ends the loop if no answer comes. RunModal is then true as well, so the check
        // of chosen() below is what catches an unanswered panel.
        return answered || frames > 50;
    }));
    ASSERT_TRUE(panel.chosen().has_value());
    EXPECT_EQ(*panel.chosen(), root / "walk.tfs");
}

TEST_F(FilePanelWindowTest, DrawsTheListingOverTheWindow) {
    VELA_REQUIRE_DISPLAY();
    OpenWindow();
    FilePanel panel("Open tfs file", root, "tfs");
    // Draw's answer is dropped, as PictureModal ends the loop itself after its fourth frame.
    PictureModal(fs::path(::testing::TempDir()) / "file-panel.png",
                 [&](const ModalKeys& keys) { panel.Draw(keys.escape, keys.enter); });
    // A failed ASSERT inside PictureModal leaves only that function, so the test has to stop here
    // itself.
    if (HasFatalFailure()) return;
    ASSERT_EQ(panel.listing().entries.size(), 3u);  // the day folder, then office.tfs and walk.tfs
    EXPECT_FALSE(panel.chosen().has_value());
}

}  // namespace
