// A window of its own for tests of the desktop's modal panels: opened on demand on the simulated
// clock, closed at tear-down, with keys pushed into SDL's queue as a user would press them.
#pragma once

#include "desktop/DesktopBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace Tessel::Testing {

class ModalWindowTestBase : public ::testing::Test {
protected:
    void TearDown() override {
        if (backend) backend->Close();
    }
    void OpenWindow() {
        Engine::Desktop::DesktopConfig config;
        config.realClock = false;
        backend = std::make_unique<Engine::Desktop::DesktopBackend>(config);
        ASSERT_TRUE(backend->Open()) << backend->error();
    }
    void PushKey(SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = backend->windowId();
        event.key.keysym.sym = key;
        SDL_PushEvent(&event);
    }
    // Runs `draw` in the window's modal loop for four frames and writes a picture of the third to
    // `picture` (an old one removed first); the modal loop and the picture must both succeed.
    void PictureModal(const std::filesystem::path& picture,
                      const std::function<void(const Engine::Desktop::ModalKeys&)>& draw) {
        std::filesystem::remove(picture);
        int frames = 0;
        ASSERT_TRUE(backend->RunModal([&](const Engine::Desktop::ModalKeys& keys) {
            draw(keys);
            if (++frames == 3) backend->RequestScreenshot(picture, 0);
            return frames == 4;
        }));
        EXPECT_FALSE(backend->screenshotFailure().has_value());
        EXPECT_TRUE(std::filesystem::exists(picture));
    }
    std::unique_ptr<Engine::Desktop::DesktopBackend> backend;
};

}  // namespace Tessel::Testing
