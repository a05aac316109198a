// Input fields in a real window on a private Xvfb display: a read-only field (the sign-in form while
// its request is under way) is drawn greyed out, an editable one in its own colour.
#include "XvfbDisplay.h"

#include "desktop/DesktopBackend.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Tessel::Engine;
using namespace Tessel::Engine::Desktop;

int Brightness(Color32 c) { return c.r + c.g + c.b; }

TEST(ReadOnlyFieldWindow, AReadOnlyFieldIsGreyedOutAndAnEditableOneIsNot) {
    VELA_REQUIRE_DISPLAY();
    EngineScope engine;
    DesktopConfig config;
    config.realClock = false;
    config.width = 960;
    config.height = 540;
    DesktopBackend backend(config);
    ASSERT_TRUE(backend.Open()) << backend.error();
    GameObject* eye = GameObject::Create("Main Camera");
    eye->SetTag("MainCamera");
    auto* camera = eye->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.1f, 0.1f, 0.1f, 1};
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>()->scaleFactor = 1;
    auto field = [canvas](const char* name, float x, bool readOnly) {
        GameObject* object = GameObject::Create(name, canvas);
        auto* rect = object->AddComponent<RectTransform>();
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->anchoredPosition = {x, 270};
        rect->sizeDelta = {300, 100};
        object->AddComponent<Image>()->color = Color::White();
        auto* input = object->AddComponent<InputField>();
        input->SetText("demo");
        input->readOnly = readOnly;
        return rect;
    };
    RectTransform* editable = field("Editable", 240, false);
    RectTransform* locked = field("Locked", 720, true);
    FrameLoop::Step();
    const auto picture = backend.Capture();
    ASSERT_TRUE(picture);
    // Right of the text, inside each box.
    const auto inside = [&](const RectTransform* rect) {
        const Rect r = rect->ScreenRect();
        return picture->GetPixel32(static_cast<int>(r.xMax() - 20), static_cast<int>(r.y + r.height / 2));
    };
    EXPECT_GT(Brightness(inside(editable)), 3 * 240);
    EXPECT_LT(Brightness(inside(locked)), Brightness(inside(editable)) - 3 * 60);
    backend.Close();
}

}  // namespace
