// The AR layer's small services: engine log routing through the frame scheduler, the diagnostics
// overlay, the accelerometer, and the camera image material.
#include "SessionFixture.h"

#include "ar/sensors/Accelerometer.h"
#include "ar/display/CameraImageMaterial.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/runtime/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"

#include <gmock/gmock.h>

#include <thread>

namespace Tessel::AR {
namespace {

using ::testing::ElementsAre;

// Checks the small services around the AR session, each through its public calls and with the
// frame loop stepped by hand where time or threads matter. Log lines written on another thread
// wait in the scheduler until the next step, and overlay messages run out as steps pass. The log
// handler and the accelerometer provider are shared settings, not members of one object, and
// Engine::Reset takes both back.
class ArServicesTest : public Testing::SessionTest {};

TEST_F(ArServicesTest, EngineLinesReachTheHandlerOnTheMainThreadInTheNextFrame) {
    MakeSession();
    std::vector<std::pair<LogLevel, std::string>> received;
    std::vector<std::thread::id> threads;
    Log::setLogFuncWithScheduler(TesselController::Scheduler(), [&](LogLevel level, const std::string& text) {
        received.emplace_back(level, text);
        threads.push_back(std::this_thread::get_id());
    });
    std::thread writer([] {
        Log::Error("camera lost");
        Log::Info("frame {}", 3);
    });
    // Joining first means both lines have been handed over before the check, so an empty list
    // proves they are waiting and not merely late. It also rules out a race on the list.
    writer.join();
    EXPECT_TRUE(received.empty());  // not on the writing thread
    Engine::FrameLoop::Step();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], std::make_pair(LogLevel::Error, std::string("camera lost")));
    EXPECT_EQ(received[1], std::make_pair(LogLevel::Info, std::string("frame 3")));
    // The handler ran on the thread that stepped the loop, not on the writer.
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_EQ(static_cast<int>(LogLevel::Error), 0);
    EXPECT_EQ(static_cast<int>(LogLevel::Warning), 1);
    EXPECT_EQ(static_cast<int>(LogLevel::Info), 2);
}

TEST_F(ArServicesTest, WithoutAHandlerEngineLinesGoToThePlatformLogAndAResetRestoresThat) {
    // Installs a handler that swallows everything, so the warning below can only reach the
    // platform log if the reset has removed it.
    Log::setLogFuncWithScheduler(nullptr, [](LogLevel, const std::string&) {});
    Engine::Reset();
    Engine::LogCapture log;
    Log::Warning("device busy");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "device busy"));
}

TEST_F(ArServicesTest, DiagnosticsShowAMessageForItsSecondsAndLogIt) {
    ARSession* session = MakeSession();
    Engine::LogCapture log;
    DiagnosticsController* overlay = session->Diagnostics();
    overlay->EnqueueMessage("first", 1.0);
    overlay->EnqueueMessage("second", 3.0);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "first"));
    auto texts = [](const std::vector<DiagnosticsMessage>& messages) {
        std::vector<std::string> result;
        for (const auto& message : messages) result.push_back(message.text);
        return result;
    };
    EXPECT_THAT(texts(overlay->VisibleMessages()), ElementsAre("first", "second"));
    // The counts fit steps of a sixtieth of a second: 61 steps are just over one second, which
    // ends the first message, and 181 in all are just over three, which ends the second.
    Engine::FrameLoop::Run(61);
    EXPECT_THAT(texts(overlay->VisibleMessages()), ElementsAre("second"));
    // The static call gathers the messages without being given an overlay; with one session it
    // matches that session's own list.
    EXPECT_THAT(texts(DiagnosticsController::AllVisibleMessages()), ElementsAre("second"));
    Engine::FrameLoop::Run(120);
    EXPECT_TRUE(overlay->VisibleMessages().empty());
}

TEST_F(ArServicesTest, TheDeviceAccelerometerIsAvailableOnlyWithAProviderAndReadsOnlyWhenOpen) {
    Accelerometer none;
    EXPECT_FALSE(none.isAvailable());
    EXPECT_FALSE(none.openWithSamplingPeriod(100));
    EXPECT_TRUE(none.getCurrentResult().OnNone());

    // The provider is set for the class as a whole, so the accelerometer created next finds it
    // without being handed anything.
    Accelerometer::SetDeviceProvider([] {
        return Tessel::Optional<AccelerometerResult>(AccelerometerResult{0, -1, 0, 2.5});
    });
    Accelerometer device;
    EXPECT_TRUE(device.isAvailable());
    EXPECT_TRUE(device.getCurrentResult().OnNone());  // not opened yet
    EXPECT_TRUE(device.openWithSamplingPeriod(100));
    EXPECT_EQ(device.getCurrentResult().Value().timestamp, 2.5);
    // After the release this object is unavailable although the provider is still set, so
    // availability depends on the object too.
    device.Release();
    EXPECT_FALSE(device.isAvailable());
    EXPECT_TRUE(device.getCurrentResult().OnNone());

    Engine::Reset();  // the provider goes with the engine's settable state
    EXPECT_FALSE(Accelerometer().isAvailable());
}

TEST_F(ArServicesTest, AReplayingAccelerometerReadsItsSourceWithoutOpening) {
    Tessel::Optional<AccelerometerResult> current;
    // The lambda captures current by reference, so the value assigned further down is what the
    // next reading returns.
    Accelerometer replay([&] { return current; });
    EXPECT_TRUE(replay.isAvailable());
    EXPECT_TRUE(replay.getCurrentResult().OnNone());
    current = AccelerometerResult{0.5f, -0.9f, 0.1f, 7.0};
    EXPECT_EQ(replay.getCurrentResult(), current);
}

TEST_F(ArServicesTest, TheCameraImageMaterialDrawsTheImageUprightAndTurnsItByItsDisplayTransform) {
    // A 2 x 2 image: red, green on the top row; blue, white below.
    const std::vector<std::uint8_t> rgb{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    Image image(ImageBuffer::FromRgb(2, 2, rgb));
    CameraImageMaterial imageMaterial;
    Engine::Material* material = imageMaterial.UpdateByImage(image);
    // The image is given back before anything is drawn. The material has to manage without the
    // handle once UpdateByImage has returned.
    image.Release();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->shader(), CameraImageMaterial::ShaderName);

    Engine::RenderTexture target(2, 2);
    ASSERT_TRUE(Engine::Graphics::DrawMaterial(&target, *material));
    // Render targets are bottom row first: (0, 1) is the top left.
    EXPECT_EQ(target.GetPixel32(0, 1).r, 255);
    EXPECT_EQ(target.GetPixel32(1, 1).g, 255);
    EXPECT_EQ(target.GetPixel32(0, 0).b, 255);

    // Half a turn about the centre: the top left shows what was the bottom right.
    glm::mat4 halfTurn(1.0f);
    // The matrix is indexed by column, then row, with the shift in column 3. It maps x to 1 - x
    // and y to 1 - y, so a pixel centre at (0.25, 0.75) reads from (0.75, 0.25), the opposite
    // corner.
    halfTurn[0][0] = -1.0f;
    halfTurn[1][1] = -1.0f;
    halfTurn[3][0] = 1.0f;
    halfTurn[3][1] = 1.0f;
    material->SetMatrix("_DisplayTransform", halfTurn);
    ASSERT_TRUE(Engine::Graphics::DrawMaterial(&target, *material));
    const auto topLeft = target.GetPixel32(0, 1);
    // All three channels are needed to recognise white: the red pixel that was here before also
    // has a full red channel.
    EXPECT_EQ(topLeft.r, 255);
    EXPECT_EQ(topLeft.g, 255);
    EXPECT_EQ(topLeft.b, 255);

    imageMaterial.Dispose();
    EXPECT_TRUE(imageMaterial.disposed());
    Image again(ImageBuffer::FromRgb(2, 2, rgb));
    // A disposed material refuses the image by returning null. The caller still owns the handle
    // and releases it as usual.
    EXPECT_EQ(imageMaterial.UpdateByImage(again), nullptr);
    again.Release();
}

}  // namespace
}  // namespace Tessel::AR
