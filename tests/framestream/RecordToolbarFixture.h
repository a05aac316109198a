// A recording session for the record toolbar's tests: a fresh engine in a temporary data folder, a
// session fed by a manual frame source with a recorder under it, and a toolbar canvas with the
// "StartRecord", "StopRecord" and "Time" controls. Frames are pushed one per frame step.
#pragma once

#include "ar/session/ARComponentPicker.h"
#include "ar/session/ARSession.h"
#include "ar/sensors/Accelerometer.h"
#include "ar/recording/FrameRecorder.h"
#include "ar/sources/ManualFrameSource.h"
#include "ar/runtime/TesselController.h"
#include "engine/platform/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framestream/record/TFSRecordToolbar.h"
#include "mapscene/LocationManager.h"
#include "mapscene/LocationService.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace Tessel::Vela::Validation::Testing {

// Frame i is stamped 100 + i/60 seconds, so frame 6 lies at 100.1. Every byte of the 576-byte
// image is i * 9 cut to eight bits: frame 28 gives 252, while frame 29 gives 261 and wraps to 5.
inline std::shared_ptr<const AR::InputFrameData> SmallFrame(int i) {
    auto frame = std::make_shared<AR::InputFrameData>();
    frame->index = i;
    frame->timestamp = 100.0 + i / 60.0;
    frame->hasSpatialInformation = true;
    frame->trackingStatus = AR::MotionTrackingStatus::Tracking;
    frame->cameraParameters = {{16, 12}, {20.0f, 20.0f}, {8.0f, 6.0f}, AR::CameraDeviceType::Back, 0};
    frame->image =
        AR::ImageBuffer::FromRgb(16, 12, std::vector<std::uint8_t>(16 * 12 * 3, static_cast<std::uint8_t>(i * 9)));
    return frame;
}

class RecordToolbarTest : public ::testing::Test {
protected:
    // The members exist before this body runs, so folder.path() already names a real folder when
    // it becomes the data path.
    RecordToolbarTest() {
        Engine::Log::SetEchoToStandardError(getenv("ECHO") != nullptr);
        Engine::Application::SetPersistentDataPath(folder.path());
        MapScene::LocationService::Reset();
    }
    // The engine is reset in the body, while `events` still exists, so a toolbar handler that
    // fires during the reset has somewhere to write.
    ~RecordToolbarTest() override {
        Engine::Reset();
        MapScene::LocationService::Reset();
        Engine::Log::SetEchoToStandardError(true);
    }

    AR::ARSession* MakeSession(bool withRecorder = true) {
        Engine::GameObject* root = Engine::GameObject::Create("Session");
        root->AddComponent<AR::TesselController>();
        session = root->AddComponent<AR::ARSession>();
        source = Engine::GameObject::Create("Source", root)->AddComponent<AR::ManualFrameSource>();
        // Without a recorder, `recorder` stays null and the picker's FrameRecorder choice is left
        // as it was.
        if (withRecorder) {
            recorder = Engine::GameObject::Create("FrameRecorder", root)->AddComponent<AR::FrameRecorder>();
            recorder->SetEnabled(false);
            session->Picker()->FrameRecorder = AR::SingleSelection::FirstAvailableActiveChild;
        }
        return session;
    }

    // The controls are created before the toolbar component, and the handlers are added before any
    // test calls Setup, so `events` holds the reports from the first one on, in their order.
    TFSRecordToolbar* MakeToolbar() {
        Engine::GameObject* canvas = Engine::GameObject::Create("TFSRecordToolbar");
        start = Engine::GameObject::Create("StartRecord", canvas)->AddComponent<Engine::Button>();
        stop = Engine::GameObject::Create("StopRecord", canvas)->AddComponent<Engine::Button>();
        time = Engine::GameObject::Create("Time", canvas)->AddComponent<Engine::Text>();
        toolbar = canvas->AddComponent<TFSRecordToolbar>();
        toolbar->RecordStatusChage.Add([this](bool on) { events.push_back(on ? "status:on" : "status:off"); });
        toolbar->RecordFinish.Add([this](bool ok) { events.push_back(ok ? "finish:ok" : "finish:fail"); });
        return toolbar;
    }

    // Steps `frames` frames, pushing a new camera frame before each.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            // `pushed` runs on across calls, so timestamps keep rising: Run(2) then Run(12) pushes
            // frames 0 to 1, then 2 to 13.
            if (source) source->Push(SmallFrame(pushed++));
            Engine::FrameLoop::Step();
        }
    }

    // Steps until the toolbar reported the end of a recording (the worker's write takes real time).
    void RunUntilFinished() {
        // The limit is 20 seconds of real time, not of the simulated clock. Running out of it
        // raises no failure here, so the caller has to check `events`. No frames are pushed
        // meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Finished() && std::chrono::steady_clock::now() < deadline) {
            Engine::FrameLoop::Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool Finished() const {
        // Either outcome ends the wait. An old "finish:" entry counts too, so a second recording
        // in one test needs `events` cleared first.
        for (const auto& e : events)
            if (e.rfind("finish:", 0) == 0) return true;
        return false;
    }

    Tessel::Testing::TemporaryFolder folder;
    Engine::EngineScope engine;
    // These pointers don't own anything. After Engine::Reset they are stale until MakeSession and
    // MakeToolbar fill them again.
    AR::ARSession* session = nullptr;
    AR::ManualFrameSource* source = nullptr;
    AR::FrameRecorder* recorder = nullptr;
    TFSRecordToolbar* toolbar = nullptr;
    Engine::Button* start = nullptr;
    Engine::Button* stop = nullptr;
    Engine::Text* time = nullptr;
    std::vector<std::string> events;
    int pushed = 0;
};

}  // namespace Tessel::Vela::Validation::Testing
