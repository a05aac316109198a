// The status and guide lines of the AR validation scene from what the tool knows.
#include "validation/MapValidationStatusLine.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Validation {
namespace {

using Tessel::Optional;

TEST(MapValidationStatusLine, TheSessionStatusIsTheEngineARLayersStateWhenThatLayerDrivesTheSession) {
    ValidationStatusFacts facts;
    facts.deviceModelName = "Pixel";
    facts.frameSource = "EngineAR";
    facts.engineAR = true;
    facts.tracking = Optional<AR::MotionTrackingStatus>::CreateSome(AR::MotionTrackingStatus::Tracking);
    const struct {
        std::optional<Engine::XR::XRSessionState> state;
        const char* shown;
    } cases[] = {{std::nullopt, "None"},
                 {Engine::XR::XRSessionState::CheckingAvailability, "CheckingAvailability"},
                 {Engine::XR::XRSessionState::SessionInitializing, "SessionInitializing"},
                 {Engine::XR::XRSessionState::SessionTracking, "SessionTracking"}};
    for (const auto& c : cases) {
        facts.engineARState = c.state;
        EXPECT_EQ(ValidationStatusLine(facts),
                  std::string("Device Model: Pixel \nEngineAR (") + c.shown + ") | Loc (-) | Anno (-)");
    }
    // Another frame source: the motion-tracking status, whatever the engine layer says.
    facts.engineAR = false;
    facts.frameSource = "Synthetic";
    EXPECT_EQ(ValidationStatusLine(facts), "Device Model: Pixel \nSynthetic (Tracking) | Loc (-) | Anno (-)");
}

TEST(MapValidationStatusLine, TheGuideSaysWhatToPressAndWhetherTheAnnotationsMayBeJudged) {
    const auto yes = Optional<bool>::CreateSome(true);
    const auto loading = Optional<bool>::CreateSome(false);
    const struct {
        const char* name;
        ValidationGuideFacts facts;
        std::string guide;
    } cases[] = {
        {"nothing chosen", {}, ""},
        {"paused at the start, set loading",
         {yes, false, false, false, loading, 0, 0},
         std::string(PausedGuide) + " · 标注加载中…"},
        {"paused, placed",
         {yes, false, false, false, yes, 9, 3},
         std::string(PausedGuide) + " · 已放置 9 个标注、3 条路线（尚未定位，暂勿评判）"},
        {"searching",
         {yes, true, false, false, yes, 9, 3},
         "正在定位：请对准地图所在的场景 · 已放置 9 个标注、3 条路线（尚未定位，暂勿评判）"},
        {"located", {yes, true, false, true, yes, 9, 3}, "已定位 · 已放置 9 个标注、3 条路线"},
        {"located, paused again",
         {yes, false, false, true, yes, 9, 3},
         std::string(PausedGuide) + " · 已放置 9 个标注、3 条路线"},
        {"no frame source", {yes, false, true, false, {}, 0, 0}, "没有画面来源，无法定位"},
        {"no service, placed", {{}, false, false, false, yes, 2, 0}, "已放置 2 个标注、0 条路线（尚未定位，暂勿评判）"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidationGuideLine(c.facts), c.guide) << c.name;
}

// While localizing, the latest answer decides: a failing service is named with what to do, a view the
// map does not hold says so, the tracker's own pace is still a search.
TEST(MapValidationStatusLine, TheGuideNamesTheLatestAnswerThatFailed) {
    using Status = AR::VelaTrackerLocalizationStatus;
    const auto yes = Optional<bool>::CreateSome(true);
    const std::string placed = " · 已放置 9 个标注、3 条路线";
    const std::string unlocated = placed + "（尚未定位，暂勿评判）";
    const struct {
        std::optional<Status> last;
        bool located;
        std::string guide;
    } cases[] = {
        {std::nullopt, false, "正在定位：请对准地图所在的场景" + unlocated},
        {Status::RequestIntervalTooLow, false, "正在定位：请对准地图所在的场景" + unlocated},
        {Status::NotFound, false, "未能定位（NotFound）：请对准地图所在的场景，慢慢移动" + unlocated},
        {Status::NotFound, true, "已定位（最近一次未能定位：NotFound）" + placed},
        {Status::UnknownError, false, "定位服务未能回答（UnknownError）：请检查网络，定位会自动重试" + unlocated},
        {Status::RequestTimeout, true, "定位服务未能回答（RequestTimeout）：请检查网络，定位会自动重试" + placed},
        {Status::QpsLimitExceeded, false,
         "定位服务未能回答（QpsLimitExceeded）：请检查网络，定位会自动重试" + unlocated},
        {Status::Found, true, "已定位" + placed},
        {Status::RequestIntervalTooLow, true, "已定位" + placed},
    };
    for (const auto& c : cases) {
        ValidationGuideFacts facts{yes, true, false, c.located, yes, 9, 3};
        if (c.last) facts.lastAnswer = Optional<Status>::CreateSome(*c.last);
        EXPECT_EQ(ValidationGuideLine(facts), c.guide) << (c.last ? AR::ToString(*c.last) : "none");
    }
    // Paused, the guide says what to press whatever the last answer was.
    ValidationGuideFacts paused{yes, false, false, false, yes, 9, 3};
    paused.lastAnswer = Optional<Status>::CreateSome(Status::UnknownError);
    EXPECT_EQ(ValidationGuideLine(paused), std::string(PausedGuide) + unlocated);
}

}  // namespace
}  // namespace Tessel::Vela::Validation
