// Cameras: the order of the rendering hooks, which cameras render, and the projections.
#include "CoreRecorder.h"

#include "engine/render/Camera.h"
#include "engine/scene/FrameLoop.h"
#include "engine/render/GraphicsSettings.h"
#include "base/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace Tessel::Engine {
namespace {

using ::testing::ElementsAre;
using Testing::Journal;

// Journals the component hooks under the object's name, so their place among the camera's own
// events can be checked.
class CameraHookProbe : public Component {
protected:
    void OnPreRender() override { Journal::Add(gameObject()->name() + ":OnPreRender"); }
    void OnPostRender() override { Journal::Add(gameObject()->name() + ":OnPostRender"); }
};

// The EngineTest base brings a fresh engine and an empty journal, so a test can compare the whole
// journal.
class CameraTest : public ::testing::Test, public Testing::EngineTest {
protected:
    // Builds a camera whose four hooks all write to the journal: two through the probe component
    // and two through the camera's events. The lambdas copy the name, as they run long after this
    // call has returned.
    Camera* MakeCamera(const std::string& name, float depth) {
        GameObject* object = GameObject::Create(name);
        auto* camera = object->AddComponent<Camera>();
        camera->depth = depth;
        object->AddComponent<CameraHookProbe>();
        camera->PreRender.Add([name](Camera*) { Journal::Add(name + ":PreRender"); });
        camera->PostRender.Add([name](Camera*) { Journal::Add(name + ":PostRender"); });
        return camera;
    }
};

TEST_F(CameraTest, CamerasRenderByDepthWithHooksAroundEach) {
    // The flag true selects the universal pipeline, under which the begin and end hooks run.
    GraphicsSettings::SetCurrentRenderPipeline(std::make_shared<RenderPipelineAsset>(RenderPipelineAsset{"URP", true}));
    // Created first but with the greater depth, so the expected order can only come from depth: -1
    // before 1.
    Camera* overlay = MakeCamera("Overlay", 1.0f);
    Camera* world = MakeCamera("World", -1.0f);
    Camera::BeginCameraRendering().Add([](Camera* camera) { Journal::Add("begin " + camera->gameObject()->name()); });
    Camera::EndCameraRendering().Add([](Camera* camera) { Journal::Add("end " + camera->gameObject()->name()); });
    Camera::SetRenderer([](Camera& camera) { Journal::Add("draw " + camera.gameObject()->name()); });
    FrameLoop::Step();
    // The process-wide pair encloses everything. Before the draw the camera's event precedes the
    // component hook; after it the order is mirrored.
    EXPECT_THAT(Journal::Take(), ElementsAre("begin World", "World:PreRender", "World:OnPreRender", "draw World",
                                             "World:OnPostRender", "World:PostRender", "end World", "begin Overlay",
                                             "Overlay:PreRender", "Overlay:OnPreRender", "draw Overlay",
                                             "Overlay:OnPostRender", "Overlay:PostRender", "end Overlay"));
    EXPECT_EQ(world->renderCount(), 1);
    EXPECT_EQ(overlay->renderCount(), 1);
}

// Which process-wide pair runs depends on the pipeline; the other pair stays silent.
class CameraPipelineTest : public ::testing::TestWithParam<bool>, public Testing::EngineTest {};

TEST_P(CameraPipelineTest, OnlyThePipelinesOwnProcessWideHooksRun) {
    const bool universal = GetParam();
    // The false case sets no pipeline and relies on the fresh engine starting without a universal
    // one.
    if (universal) {
        GraphicsSettings::SetCurrentRenderPipeline(
            std::make_shared<RenderPipelineAsset>(RenderPipelineAsset{"UniversalRenderPipelineAsset", true}));
    }
    EXPECT_EQ(GraphicsSettings::usesUniversalPipeline(), universal);
    // A bare camera without the probe, so the journal holds nothing but the process-wide hooks.
    GameObject::Create("Eye")->AddComponent<Camera>();
    Camera::BeginCameraRendering().Add([](Camera*) { Journal::Add("begin"); });
    Camera::EndCameraRendering().Add([](Camera*) { Journal::Add("end"); });
    // All four hooks are registered in both cases, so a hook of the wrong pair would show up as an
    // extra line.
    Camera::AnyPreCull().Add([](Camera*) { Journal::Add("pre-cull"); });
    Camera::AnyPostRender().Add([](Camera*) { Journal::Add("post-render"); });
    FrameLoop::Step();
    if (universal) {
        EXPECT_THAT(Journal::Take(), ElementsAre("begin", "end"));
    } else {
        EXPECT_THAT(Journal::Take(), ElementsAre("pre-cull", "post-render"));
    }
}

INSTANTIATE_TEST_SUITE_P(Pipelines, CameraPipelineTest, ::testing::Values(false, true));

TEST_F(CameraTest, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    Camera* camera = MakeCamera("Eye", 0.0f);
    // Added after the journal handler that MakeCamera installed on the same event.
    camera->PreRender.Add([](Camera*) { throw std::runtime_error("shader missing"); });
    LogCapture log;
    FrameLoop::Step();
    // The second step shows that the exception left the loop able to start another frame; the
    // count of 2 shows that the camera was still rendered both times.
    FrameLoop::Step();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "shader missing"));
    EXPECT_EQ(camera->renderCount(), 2);
    EXPECT_FALSE(FrameLoop::inFrame());
}

TEST_F(CameraTest, DisabledAndInactiveCamerasDoNotRenderButAnExplicitRenderDoes) {
    Camera* disabled = MakeCamera("Disabled", 0.0f);
    Camera* hidden = MakeCamera("Hidden", 0.0f);
    // Two ways to drop out of the frame: the component disabled, or its whole object inactive.
    // Either one also removes the camera from allCameras.
    disabled->SetEnabled(false);
    hidden->gameObject()->SetActive(false);
    FrameLoop::Step();
    EXPECT_EQ(disabled->renderCount(), 0);
    EXPECT_EQ(hidden->renderCount(), 0);
    EXPECT_TRUE(Camera::allCameras().empty());
    Journal::Clear();
    disabled->Render();  // render-to-texture with a disabled camera
    EXPECT_EQ(disabled->renderCount(), 1);
    // The camera's own hooks run as in a frame. There is no draw line because this test sets no
    // renderer.
    EXPECT_THAT(Journal::Take(), ElementsAre("Disabled:PreRender", "Disabled:OnPreRender", "Disabled:OnPostRender",
                                             "Disabled:PostRender"));
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* plain = MakeCamera("Plain", 0.0f);
    Camera* tagged = MakeCamera("Tagged", 0.0f);
    tagged->gameObject()->SetTag("MainCamera");
    // The untagged camera was created earlier and is enabled, yet it is passed over: there is no
    // fallback to a camera without the tag.
    EXPECT_EQ(Camera::main(), tagged);
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    plain->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), plain);
    Destroy(plain->gameObject());
    // The step lets the destruction take effect before main is asked again.
    FrameLoop::Step();
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ViewportProjectionAndItsInverseAgree) {
    GameObject* object = GameObject::Create("Eye");
    auto* camera = object->AddComponent<Camera>();
    camera->pixelWidth = 800;
    camera->pixelHeight = 600;
    object->transform()->SetPosition({1, 2, 3});
    // The quarter turn about y takes the forward axis from +z to +x.
    object->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));  // looks along +x

    // Ten units straight ahead of the eye at (1, 2, 3), so the point lands in the middle (0.5,
    // 0.5), and z carries the distance of 10 along the view.
    const glm::vec3 ahead = camera->WorldToViewportPoint({11, 2, 3});
    EXPECT_NEAR(ahead.x, 0.5f, 1e-4f);
    EXPECT_NEAR(ahead.y, 0.5f, 1e-4f);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-3f);
    // One unit higher gives a larger y, so viewport y grows upwards.
    const glm::vec3 above = camera->WorldToViewportPoint({11, 3, 3});
    EXPECT_GT(above.y, 0.5f);
    const glm::vec3 right = camera->WorldToViewportPoint({11, 2, 2});  // camera right is -z here
    EXPECT_GT(right.x, 0.5f);

    // An off-centre point with different x and y, so swapped or mirrored axes would not go
    // unnoticed on the way back.
    const glm::vec3 corner = camera->ViewportToWorldPoint({0.1f, 0.8f, 7.0f});
    const glm::vec3 back = camera->WorldToViewportPoint(corner);
    EXPECT_NEAR(back.x, 0.1f, 1e-4f);
    EXPECT_NEAR(back.y, 0.8f, 1e-4f);
    EXPECT_NEAR(back.z, 7.0f, 1e-3f);
    const glm::vec3 screen = camera->WorldToScreenPoint(corner);
    // Screen points are viewport points scaled by the pixel size: 0.1 * 800 = 80 and 0.8 * 600 =
    // 480.
    EXPECT_NEAR(screen.x, 80.0f, 1e-2f);
    EXPECT_NEAR(screen.y, 480.0f, 1e-2f);

    // The middle pixel of 800 by 600, so the ray must follow the camera's forward axis, +x.
    const Ray ray = camera->ScreenPointToRay({400, 300, 0});
    EXPECT_NEAR(ray.direction.x, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace Tessel::Engine
