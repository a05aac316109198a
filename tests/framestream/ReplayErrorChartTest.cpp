// The desk replay's pose error chart: one bar per measured answer at its place in the recording, as
// high as its error against the largest, coloured by the error; the worst answer is the largest.
#include "framestream/deskreplay/ReplayErrorChart.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Validation {
namespace {

class ReplayErrorChartTest : public ::testing::Test {
protected:
    ~ReplayErrorChartTest() override { Engine::Reset(); }
};

TEST_F(ReplayErrorChartTest, BarsStandAtTheirPlaceAsHighAsTheirErrorAgainstTheLargest) {
    Engine::GameObject* canvas = Engine::GameObject::Create("Canvas");
    canvas->AddComponent<Engine::RectTransform>();
    canvas->AddComponent<Engine::Canvas>();
    Engine::GameObject* chartObject = Engine::GameObject::Create("ErrorChart", canvas);
    auto* area = chartObject->AddComponent<Engine::RectTransform>();
    area->anchorMin = area->anchorMax = {0, 0};
    area->pivot = {0, 0};
    area->sizeDelta = {1000, 30};
    Engine::Text* scale = Engine::GameObject::Create("Scale", canvas)->AddComponent<Engine::Text>();
    ReplayErrorChart chart;
    chart.Bind(chartObject, scale);
    EXPECT_EQ(scale->text(), "误差 -");
    EXPECT_FALSE(chart.worst());
    chart.Add({0.25f, 100.5, 1.0});
    chart.Add({0.5f, 101.0, 25.0});
    chart.Add({0.9f, 101.6, 12.5});
    EXPECT_EQ(scale->text(), "误差 最大 25.0 cm");
    ASSERT_TRUE(chart.worst());
    EXPECT_DOUBLE_EQ(chart.worst()->timestamp, 101.0);
    std::vector<Engine::GameObject*> bars;
    for (Engine::GameObject* child : chartObject->children())
        if (!child->destroyPending()) bars.push_back(child);
    ASSERT_EQ(bars.size(), 3u);
    const Engine::Rect chartRect = area->CanvasRect();
    const struct {
        float at;
        float share;
        Engine::Color colour;
    } expected[] = {{0.25f, 0.08f, ReplayErrorChart::ErrorColour(1.0)},
                    {0.5f, 1.0f, ReplayErrorChart::ErrorColour(25.0)},
                    {0.9f, 0.5f, ReplayErrorChart::ErrorColour(12.5)}};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Engine::Rect rect = bars[i]->GetComponent<Engine::RectTransform>()->CanvasRect();
        EXPECT_NEAR(rect.x + rect.width / 2, chartRect.x + expected[i].at * chartRect.width, 0.01f) << i;
        EXPECT_NEAR(rect.y, chartRect.y, 0.01f) << i;
        EXPECT_NEAR(rect.height, expected[i].share * chartRect.height, 0.01f) << i;
        EXPECT_EQ(bars[i]->GetComponent<Engine::Image>()->color, expected[i].colour) << i;
    }
    EXPECT_EQ(ReplayErrorChart::ErrorColour(4.9), ReplayErrorChart::ErrorColour(0));
    EXPECT_NE(ReplayErrorChart::ErrorColour(5.0), ReplayErrorChart::ErrorColour(4.9));
    EXPECT_NE(ReplayErrorChart::ErrorColour(20.0), ReplayErrorChart::ErrorColour(19.9));
    chart.Clear();
    EXPECT_FALSE(chart.worst());
    EXPECT_EQ(scale->text(), "误差 -");
}

// Replayed again from the start, a set's answers come again: each keeps one bar, with its latest
// error; the other set's answer and the live answer to the same frame keep bars of their own.
TEST_F(ReplayErrorChartTest, AnAnswerMeasuredAgainKeepsOneBarPerSet) {
    Engine::GameObject* canvas = Engine::GameObject::Create("Canvas");
    canvas->AddComponent<Engine::RectTransform>();
    canvas->AddComponent<Engine::Canvas>();
    Engine::GameObject* chartObject = Engine::GameObject::Create("ErrorChart", canvas);
    chartObject->AddComponent<Engine::RectTransform>()->sizeDelta = {1000, 30};
    ReplayErrorChart chart;
    chart.Bind(chartObject, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        chart.Add({0.25f, 100.5, 1.0, 0});
        chart.Add({0.5f, 101.0, pass == 0 ? 25.0 : 3.0, 0});
        chart.Add({0.9f, 101.6 + pass * 0.0004, 12.5, 0});  // the replayed time differs by rounding
    }
    ASSERT_EQ(chart.points().size(), 3u);
    EXPECT_EQ(chartObject->children().size(), 3u);
    EXPECT_DOUBLE_EQ(chart.points()[1].centimetres, 3.0);  // the second pass's error
    ASSERT_TRUE(chart.worst());
    EXPECT_DOUBLE_EQ(chart.worst()->centimetres, 12.5);
    chart.Add({0.5f, 101.0, 30.0, 1});  // the second set's answer to the same frame
    chart.Add({0.5f, 101.0, 2.0, -1});  // the service's live answer to it
    chart.Add({0.95f, 101.7, 2.0, 0});  // the first set's answer to the next frame
    EXPECT_EQ(chart.points().size(), 6u);
    EXPECT_EQ(chartObject->children().size(), 6u);
    EXPECT_DOUBLE_EQ(chart.worst()->centimetres, 30.0);
}

}  // namespace
}  // namespace Tessel::Vela::Validation
