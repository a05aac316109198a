// A fixture for session tests: a fresh engine, a session object with its controller, and helpers to
// add frame sources and make frames.
#pragma once

#include "ArTestSupport.h"

#include "ar/session/ARComponentPicker.h"
#include "ar/session/ARSession.h"
#include "ar/session/FrameFilter.h"
#include "ar/sources/ManualFrameSource.h"
#include "ar/runtime/TesselController.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tessel::AR::Testing {

// A frame with distinct values; `image` adds a small gradient picture.
inline std::shared_ptr<const InputFrameData> MakeFrame(int i, bool image = true, int width = 32, int height = 24) {
    auto frame = std::make_shared<InputFrameData>();
    frame->index = i;
    frame->timestamp = 50.0 + i * (1.0 / 30.0);
    frame->hasSpatialInformation = true;
    frame->trackingStatus = i == 0 ? MotionTrackingStatus::Limited : MotionTrackingStatus::Tracking;
    frame->cameraPose.position = {0.5f * static_cast<float>(i), 1.5f, 2.0f};
    frame->cameraPose.rotation = glm::normalize(glm::quat(0.9f, 0.0f, 0.1f * static_cast<float>(i), 0.0f));
    frame->cameraParameters = {
        {width, height}, {400.0f + static_cast<float>(i), 401.0f}, {16.5f, 12.25f}, CameraDeviceType::Back, 90};
    if (image) frame->image = ImageBuffer::FromRgb(width, height, GradientRgb(width, height, i));
    return frame;
}

// A filter that records what it receives; it can keep the frames it gets (Share) to hold buffers.
class RecordingFilter : public FrameFilter {
public:
    bool KeepFrames = false;
    bool NeedsSidecar = false;
    std::vector<double> timestamps;
    std::vector<Tessel::Optional<SensorReadings>> readings;
    std::vector<InputFrame> kept;
    ARSession* assembledWith = nullptr;

    bool NeedsSensorSidecar() const override { return NeedsSidecar; }
    void OnAssemble(ARSession& session) override { assembledWith = &session; }
    void OnDisassemble() override { assembledWith = nullptr; }
    void OnReplayedSensorReadings(const Tessel::Optional<SensorReadings>& value) override { readings.push_back(value); }
    void OnInputFrame(const InputFrame& frame) override {
        timestamps.push_back(frame.timestamp());
        if (KeepFrames) kept.push_back(frame.Share());
    }
    void ReleaseKept() {
        for (auto& frame : kept) frame.Release();
        kept.clear();
    }

protected:
    void OnDestroy() override { ReleaseKept(); }
};

class SessionTest : public ::testing::Test {
protected:
    SessionTest() { Engine::Log::SetEchoToStandardError(false); }
    ~SessionTest() override {
        Engine::Reset();  // while the handlers' captures still exist
        Engine::Log::SetEchoToStandardError(true);
    }

    // A session object with its controller; its picker and overlay are added by the session.
    ARSession* MakeSession(const std::string& name = "Session") {
        sessionObject = Engine::GameObject::Create(name);
        sessionObject->AddComponent<TesselController>();
        ARSession* session = sessionObject->AddComponent<ARSession>();
        session->StateChanged.Add([this](SessionState state) { states.push_back(state); });
        return session;
    }

    template <typename T> T* AddChild(const std::string& name) {
        Engine::GameObject* child = Engine::GameObject::Create(name, sessionObject);
        return child->AddComponent<T>();
    }

    Engine::EngineScope engine;
    Engine::GameObject* sessionObject = nullptr;
    std::vector<SessionState> states;
};

}  // namespace Tessel::AR::Testing
