// The package probes, the camera rendering hooks, the editor services and the device model text.
#include "engine/platform/AndroidBuild.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Material.h"
#include "primitives/AndroidDeviceModel.h"
#include "primitives/EditorDelegate.h"
#include "primitives/OpticPackage.h"
#include "primitives/RenderPipeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Tessel::Vela {
namespace {

using Engine::Application;
using Engine::Camera;
using Engine::RuntimePlatform;

// The engine state, the current pipeline and the installed editor services are global, so the
// fixture clears them around each test; otherwise one test's pipeline or platform would leak into
// the next.
class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override {
        Engine::GraphicsSettings::SetCurrentRenderPipeline(nullptr);
        EditorDelegate::Install(nullptr);
        Engine::AndroidBuild::Reset();
        Engine::Reset();
    }
    Camera* MakeCamera() { return Engine::GameObject::Create("Cam")->AddComponent<Camera>(); }
    // Installs a new pipeline asset that differs only in its universal flag, the property the
    // pipeline probe is expected to follow.
    static void UseUniversal(bool universal) {
        Engine::GraphicsSettings::SetCurrentRenderPipeline(
            std::make_shared<Engine::RenderPipelineAsset>(Engine::RenderPipelineAsset{"Pipeline", universal}));
    }
};

TEST_F(AdapterTest, ProbesReportTheSdkAndNoOtherGlassesRuntime) {
    EXPECT_TRUE(OpticPackage::Exist);
    EXPECT_STREQ(OpticPackage::Version, "4.7.0+3479.29312eeb");
    EXPECT_FALSE(OpticFrameSourceChecker::IsQiyuInScene());
    EXPECT_FALSE(OpticFrameSourceChecker::IsRokidUXRInScene());
}

TEST_F(AdapterTest, IsUrpOnlyWithAUniversalPipelineAsset) {
    EXPECT_FALSE(RenderPipeline::IsURP());
    // A pipeline asset that is not universal must answer like no asset at all, so a check for a
    // non-null asset would not be enough.
    UseUniversal(false);
    EXPECT_FALSE(RenderPipeline::IsURP());
    UseUniversal(true);
    EXPECT_TRUE(RenderPipeline::IsURP());
}

TEST_F(AdapterTest, BuiltInPipelineHooksRunAroundEachCameraRender) {
    Camera* camera = MakeCamera();
    std::vector<std::string> calls;
    std::function<void()> unregisterBegin, unregisterEnd;
    // The hooks capture the camera and the list by reference, and compare the pointer so that a
    // call for another camera shows up as a question mark in the list.
    RenderPipeline::RegisterBeginCameraRendering([&](Camera* c) { calls.push_back(c == camera ? "begin" : "?"); },
                                                 unregisterBegin);
    RenderPipeline::RegisterEndCameraRendering([&](Camera* c) { calls.push_back(c == camera ? "end" : "?"); },
                                               unregisterEnd);
    // With no pipeline asset set, registration goes to the camera's own pre-cull and post-render
    // events, one handler on each.
    EXPECT_EQ(Camera::AnyPreCull().Count(), 1u);
    EXPECT_EQ(Camera::AnyPostRender().Count(), 1u);
    camera->Render();
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(AdapterTest, UnregisterRemovesExactlyItsOwnRegistrationOnce) {
    // With a universal asset the hooks go to BeginCameraRendering instead of the pre-cull event,
    // as the count checked below shows.
    UseUniversal(true);
    Camera* camera = MakeCamera();
    int mine = 0, other = 0;
    std::function<void()> unregisterMine, unregisterOther;
    RenderPipeline::RegisterBeginCameraRendering([&](Camera*) { ++mine; }, unregisterMine);
    RenderPipeline::RegisterBeginCameraRendering([&](Camera*) { ++other; }, unregisterOther);
    // The pipeline changes after registering: the registration stays on the source it was made on.
    Engine::GraphicsSettings::SetCurrentRenderPipeline(nullptr);
    // The asset is removed and a new one set, so an unregister function that looked up the current
    // pipeline could still pass by luck only if it ends up at the same event; what it must remove
    // is its own handler there.
    UseUniversal(true);
    unregisterMine();
    unregisterMine();  // a second call has no further effect
    // Two handlers were added and one removed, even though unregister ran twice. A second call
    // that took another handler away would leave 0 here and skip the other counter.
    EXPECT_EQ(Camera::BeginCameraRendering().Count(), 1u);
    camera->Render();
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(other, 1);
}

TEST_F(AdapterTest, ARegistrationWithNoActionCallsNothingAndSurvivesAReset) {
    std::function<void()> unregister;
    // A null action is accepted: rendering must not try to call it, and an unregister function is
    // still handed out.
    RenderPipeline::RegisterEndCameraRendering(nullptr, unregister);
    MakeCamera()->Render();
    // The reset drops the events before unregister runs, so the function must cope with a
    // registration that no longer exists.
    Engine::Reset();
    unregister();  // the event it was on is gone; nothing happens
    EXPECT_EQ(Camera::AnyPostRender().Count(), 0u);
}

TEST_F(AdapterTest, EditorServicesAreInertOnADevice) {
    auto services = std::make_shared<EditorServices>();
    // Replies and a material are prepared on purpose: if the platform check were missing, the
    // calls below would return them, so empty answers prove that the services were not consulted.
    services->QueueFilePanelReply(std::string("/data/walk.tfs"));
    services->QueueDialogReply(true);
    services->RegisterMaterial("TVMMesh", [] { return std::make_shared<Engine::Material>("Tessel/TVMMesh"); });
    EditorDelegate::Install(services);
    Application::SetPlatform(RuntimePlatform::Android);
    auto* object = Engine::GameObject::Create("Toolbar");
    EXPECT_TRUE(EditorDelegate::OpenFilePanel("Open tfs file", "", "tfs").OnNone());
    EXPECT_FALSE(EditorDelegate::DisplayDialog("t", "m", "ok", "cancel"));
    EXPECT_FALSE(EditorDelegate::DisplayDialog("t", "m", "ok", "cancel", "alt"));
    EXPECT_TRUE(EditorDelegate::LoadMaterialAtPath("TVMMesh").OnNone());
    EditorDelegate::SetHiddenInSceneView(object, true);
    // Asks the services directly, since the request to hide the object must not have reached them
    // on a device.
    EXPECT_FALSE(services->IsHiddenInSceneView(object));
    EditorDelegate::SetActiveSelection(object);
    // The selection is the exception: it is remembered on a device too. After the object is
    // destroyed it must read as empty instead of giving back a dangling pointer.
    EXPECT_EQ(EditorDelegate::activeSelection().Get(), object);
    EditorDelegate::DestroyObjectImmediate(object);
    EXPECT_FALSE(EditorDelegate::activeSelection());
}

TEST_F(AdapterTest, EditorServicesAnswerInTheEditor) {
    auto services = std::make_shared<EditorServices>();
    // One reply is queued for each kind of prompt and each prompt uses one up. The first call gets
    // the answer, and the second finds the queue empty, which counts as a cancelled panel or a
    // refused dialog.
    services->QueueFilePanelReply(std::string("/data/walk.tfs"));
    services->QueueDialogReply(true);
    services->RegisterMaterial("TVMMesh", [] { return std::make_shared<Engine::Material>("Tessel/TVMMesh"); });
    EditorDelegate::Install(services);
    Application::SetPlatform(RuntimePlatform::LinuxEditor);
    EXPECT_EQ(EditorDelegate::OpenFilePanel("Open tfs file", "", "tfs").ValueOrDefault(""), "/data/walk.tfs");
    EXPECT_EQ(services->lastFilePanelTitle, "Open tfs file");
    EXPECT_TRUE(EditorDelegate::OpenFilePanel("Open tfs file", "", "tfs").OnNone());  // the user cancelled
    EXPECT_TRUE(EditorDelegate::DisplayDialog("t", "m", "ok", "cancel"));
    EXPECT_FALSE(EditorDelegate::DisplayDialog("t", "m", "ok", "cancel"));
    auto material = EditorDelegate::LoadMaterialAtPath("TVMMesh");
    // Stops the test here if the material is missing, because reading the value of an empty
    // Optional would end the whole process.
    ASSERT_TRUE(material.OnSome());
    EXPECT_EQ(material.Value()->shader(), "Tessel/TVMMesh");
    EXPECT_TRUE(EditorDelegate::LoadMaterialAtPath("Other").OnNone());

    auto* parent = Engine::GameObject::Create("Toolbar");
    auto* child = Engine::GameObject::Create("Play", parent);
    // Hiding is set on the parent and checked on the child, so it has to apply to the objects
    // below it as well.
    EditorDelegate::SetHiddenInSceneView(parent, true);
    EXPECT_TRUE(services->IsHiddenInSceneView(child));
}

TEST_F(AdapterTest, AndroidDeviceModelText) {
    Engine::AndroidBuild::Set({"lynx", "Pixel 7a"});
    // The build values are already set, so the empty text is due to the platform alone.
    EXPECT_EQ(AndroidDeviceModel(), "");  // not on Android
    Application::SetPlatform(RuntimePlatform::Android);
    EXPECT_EQ(AndroidDeviceModel(), " (Device = lynx, Model = Pixel 7a)");
    Engine::AndroidBuild::SetLookupFailure("no build class");
    // When the lookup fails, its message is returned as it stands, without the surrounding device
    // and model text.
    EXPECT_EQ(AndroidDeviceModel(), "no build class");
}

}  // namespace
}  // namespace Tessel::Vela
