// The modal dialog in a real window on a private Xvfb display: it runs its own frame loop until the
// user answers; keys, clicks and window events pushed into SDL's queue answer it, and its picture is
// written for a look.
#include "ModalWindowTestBase.h"
#include "XvfbDisplay.h"

#include "desktop/DesktopBackend.h"
#include "desktop/panels/DesktopEditorServices.h"
#include "desktop/panels/DialogPanel.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace Tessel::Engine;
using namespace Tessel::Engine::Desktop;
namespace fs = std::filesystem;

const char* const kMessage =
    "The recording walk.tfs has no sidecar with its camera intrinsics. Localize it with the intrinsics "
    "of the device profile instead?";

// The base class supplies the window, the key helper and the picture helper. A window is opened
// only by the tests that call OpenWindow, which lets the first test run without one.
class DialogPanelWindowTest : public Tessel::Testing::ModalWindowTestBase {};

TEST_F(DialogPanelWindowTest, WithoutAWindowTheQueuedRepliesAnswer) {
    // Replies are used up in the order they were queued, one for each dialog. With the queue empty
    // the answer is false, as if the user had cancelled, and a reply added later works again.
    DesktopEditorServices services;
    services.QueueDialogReply(true);
    services.QueueDialogReply(false);
    EXPECT_TRUE(services.DisplayDialog("Localize", kMessage, "Localize", "Cancel", ""));
    EXPECT_FALSE(services.DisplayDialog("Localize", kMessage, "Localize", "Cancel", ""));
    services.QueueDialogReply(true);
    EXPECT_TRUE(services.DisplayDialog("Localize", kMessage, "Localize", "Cancel", ""));
    EXPECT_FALSE(services.DisplayDialog("Localize", kMessage, "Localize", "Cancel", ""));  // none left
}

TEST_F(DialogPanelWindowTest, KeysAnswerTheDialogInTheWindow) {
    VELA_REQUIRE_DISPLAY();
    OpenWindow();
    // An empty cancel or alt text stands for a dialog without that button.
    struct Case {
        SDL_Keycode key;
        std::string cancel, alt;
        bool expected;
    };
    const Case cases[] = {
        {SDLK_RETURN, "Cancel", "", true}, {SDLK_ESCAPE, "Cancel", "", false}, {SDLK_ESCAPE, "Cancel", "Later", false},
        {SDLK_RETURN, "", "", true},  // an ok-only notice
        {SDLK_ESCAPE, "", "", false},
    };
    DesktopEditorServices services;
    services.QueueDialogReply(true);  // a window is open: the queued reply is not used
    for (const Case& c : cases) {
        // DisplayDialog does not return until it has an answer, so the key must be waiting in the
        // queue before the call.
        PushKey(c.key);
        EXPECT_EQ(services.DisplayDialog("Localize", kMessage, "Localize", c.cancel, c.alt), c.expected)
            << SDL_GetKeyName(c.key) << " cancel=\"" << c.cancel << "\" alt=\"" << c.alt << "\"";
        EXPECT_FALSE(backend->modalOpen());
    }
}

TEST_F(DialogPanelWindowTest, AClickOnCancelAnswersFalse) {
    VELA_REQUIRE_DISPLAY();
    OpenWindow();
    // The panel is driven directly instead of through the services, because the test needs the
    // position of its Cancel button.
    DialogPanel dialog("Localize", kMessage, "Localize", "Cancel", "Later");
    float x = 0, y = 0;
    auto push = [&](Uint32 type) {
        SDL_Event event{};
        event.type = type;
        // SDL_Event is a union, so only the member that matches the event type may be filled in.
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = backend->windowId();
            event.motion.x = static_cast<int>(x);
            event.motion.y = static_cast<int>(y);
        } else {
            event.button.windowID = backend->windowId();
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = static_cast<int>(x);
            event.button.y = static_cast<int>(y);
        }
        SDL_PushEvent(&event);
    };
    int frames = 0;
    ASSERT_TRUE(backend->RunModal([&](const ModalKeys& keys) {
        const bool answered = dialog.Draw(keys.escape, keys.enter);
        ++frames;
        // The button's position is known only once the dialog has been drawn. Move, press and
        // release are then sent from frames 2, 3 and 4, so that the pointer is over the button
        // before it goes down and the press and release do not fall into one frame.
        if (frames == 2 && dialog.cancelButtonCentre()) {
            x = dialog.cancelButtonCentre()->first;
            y = dialog.cancelButtonCentre()->second;
            push(SDL_MOUSEMOTION);
        }
        if (frames == 3) push(SDL_MOUSEBUTTONDOWN);
        if (frames == 4) push(SDL_MOUSEBUTTONUP);
        // The limit of 50 frames ends the loop if the click misses; the missing answer then fails
        // the test instead of leaving it hanging.
        return answered || frames > 50;
    }));
    ASSERT_TRUE(dialog.answer().has_value());
    EXPECT_FALSE(*dialog.answer());
}

TEST_F(DialogPanelWindowTest, ClosingTheWindowAnswersFalseAndEndsTheFrameLoop) {
    VELA_REQUIRE_DISPLAY();
    OpenWindow();
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = backend->windowId();
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
    EXPECT_FALSE(RunDialogPanel(*backend, "Localize", kMessage, "Localize", "Cancel", ""));
    // The close event does more than answer the dialog: the quit request outlives it, so the
    // application's own loop ends as well.
    EXPECT_TRUE(FrameLoop::quitRequested());
    Reset();  // the next test starts without the quit request
}

TEST_F(DialogPanelWindowTest, DrawsTheDialogOverTheWindow) {
    VELA_REQUIRE_DISPLAY();
    OpenWindow();
    DialogPanel dialog("Localize without sidecar", kMessage, "Localize", "Cancel", "Choose file");
    // The result of Draw is ignored here, since this test wants a picture and not an answer.
    PictureModal(fs::path(::testing::TempDir()) / "dialog-panel.png",
                 [&](const ModalKeys& keys) { dialog.Draw(keys.escape, keys.enter); });
    // A failed ASSERT inside the helper returns only from the helper, so the test has to stop
    // itself.
    if (HasFatalFailure()) return;
    // Drawing without any input must not count as an answer.
    EXPECT_FALSE(dialog.answer().has_value());
}

}  // namespace
