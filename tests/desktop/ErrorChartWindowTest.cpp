// The desk replay's pose error chart in a real window on a private Xvfb display: every bar is in the
// window's pixels, also the short ones of small errors beside a large one when the window is small
// enough that they are thinner than a pixel.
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
#include "engine/ui/RectTransform.h"
#include "framestream/deskreplay/ReplayErrorChart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace Tessel::Engine;
using namespace Tessel::Engine::Desktop;
using Tessel::Vela::Validation::ReplayErrorChart;

int Distance(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class ErrorChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELA_REQUIRE_DISPLAY();
        DesktopConfig config;
        config.realClock = false;
        config.width = 960;
        config.height = 540;
        backend = std::make_unique<DesktopBackend>(config);
        ASSERT_TRUE(backend->Open()) << backend->error();
        GameObject* eye = GameObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        auto* camera = eye->AddComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = {0, 0, 0, 1};
    }
    void TearDown() override {
        if (backend) backend->Close();
    }

    // A canvas of `pixelsPerUnit` with the chart as the desk replay lays it out: 1380 x 30 units in the
    // bar along the bottom of the screen.
    GameObject* Chart(float pixelsPerUnit) {
        GameObject* canvas = GameObject::Create("Toolbar");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<CanvasScaler>()->scaleFactor = pixelsPerUnit;
        GameObject* bar = GameObject::Create("Bar", canvas);
        auto* barRect = bar->AddComponent<RectTransform>();
        barRect->anchorMin = {0, 0};
        barRect->anchorMax = {1, 0};
        barRect->pivot = {0.5f, 0};
        barRect->sizeDelta = {0, 330};
        GameObject* chart = GameObject::Create("ErrorChart", bar);
        auto* rect = chart->AddComponent<RectTransform>();
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->anchoredPosition = {730, 225};
        rect->sizeDelta = {1380, 30};
        return chart;
    }

    std::filesystem::path Picture(const std::string& name) const {
        const char* keep = std::getenv("VELA_SCREENSHOT_DIR");
        return (keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path()) / name;
    }

    std::unique_ptr<DesktopBackend> backend;
};

// Window pixels of the bar's colour inside its rectangle, widened by a pixel each way.
int PixelsOfBar(const Texture2D& picture, const GameObject& bar) {
    const Rect screen = bar.GetComponent<RectTransform>()->ScreenRect();  // y up, as the picture's rows
    const Color32 colour = bar.GetComponent<Image>()->color.ToColor32();
    int lit = 0;
    for (int y = static_cast<int>(std::floor(screen.yMin())) - 1; y <= static_cast<int>(screen.yMax()) + 1; ++y) {
        for (int x = static_cast<int>(std::floor(screen.xMin())) - 1; x <= static_cast<int>(screen.xMax()) + 1; ++x) {
            if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) continue;
            lit += Distance(picture.GetPixel32(x, y), colour) < 24 ? 1 : 0;
        }
    }
    return lit;
}

TEST_F(ErrorChartWindowTest, EveryBarIsDrawnAlsoWhenItIsThinnerThanAPixel) {
    // From the smallest window the desk replay is laid out for (half a pixel per unit) down to a
    // window a third of a desk screen: the shortest bars (8 % of 30 units) are 0.8 to 1.2 pixels
    // high, and at 0.3646 pixels per unit the chart's bottom edge lies between two pixel centres.
    for (const float pixelsPerUnit : {0.5f, 0.4f, 0.3646f, 0.3f}) {
        SCOPED_TRACE(pixelsPerUnit);
        GameObject* chart = Chart(pixelsPerUnit);
        ReplayErrorChart bars;
        bars.Bind(chart, nullptr);
        bars.Add({0.05f, 100.0, 25.0});  // the largest error: a full bar
        for (int i = 0; i < 12; ++i) bars.Add({0.12f + 0.07f * static_cast<float>(i), 100.1 + i, 0.4 + 0.05 * i});
        bars.Add({0.97f, 113.0, 3.0});  // the last measured answer, small and green
        FrameLoop::Step();
        const auto picture = backend->Capture();
        ASSERT_TRUE(picture);
        const std::string name = "error-chart-" + std::to_string(static_cast<int>(pixelsPerUnit * 10000)) + ".png";
        std::string reason;
        EXPECT_TRUE(backend->SaveScreenshot(Picture(name), &reason)) << reason;
        ASSERT_EQ(chart->children().size(), bars.points().size());
        for (std::size_t i = 0; i < chart->children().size(); ++i) {
            const GameObject& bar = *chart->children()[i];
            const Rect screen = bar.GetComponent<RectTransform>()->ScreenRect();
            const int lit = PixelsOfBar(*picture, bar);
            EXPECT_GT(lit, 0) << "bar " << i << " at " << screen.x << ", " << screen.y << ", " << screen.width << " x "
                              << screen.height << " pixels is not drawn";
            // Widened to a pixel, not smeared: no more than its rectangle grown by a pixel each way.
            EXPECT_LE(lit, static_cast<int>((std::ceil(screen.width) + 2) * (std::ceil(screen.height) + 2)));
        }
        Destroy(chart->parent()->parent());
        FrameLoop::Step();
    }
}

}  // namespace
