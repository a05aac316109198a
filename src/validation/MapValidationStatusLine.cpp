#include "validation/MapValidationStatusLine.h"

#include <fmt/format.h>

#include <iterator>

namespace Tessel::Vela::Validation {

std::string ValidationStatusLine(const ValidationStatusFacts& facts) {
    std::string state;
    if (facts.engineAR) {
        state = facts.engineARState ? std::string(Engine::XR::ToString(*facts.engineARState)) : std::string("None");
    } else if (facts.tracking.OnSome()) {
        state = AR::ToString(facts.tracking.Value());
    } else {
        state = "-";
    }
    const char* localization = facts.clsReady.OnNone()   ? "-"
                               : !facts.clsReady.Value() ? "Loading..."
                               : facts.localizationOn    ? "ON"
                                                         : "OFF";
    const char* annotations = facts.annotationReady.OnNone()  ? "-"
                              : facts.annotationReady.Value() ? "Ready"
                                                              : "Loading...";
    std::string text;
    fmt::format_to(std::back_inserter(text), "Device Model: {} {}\n{} ({}) | Loc ({}) | Anno ({})",
                   facts.deviceModelName, facts.deviceModel, facts.frameSource, state, localization, annotations);
    return text;
}

namespace {

// While localizing: what the latest answer says about the search.
std::string LocalizingGuide(const ValidationGuideFacts& facts) {
    using Status = AR::VelaTrackerLocalizationStatus;
    const Status last = facts.lastAnswer.OnSome() ? facts.lastAnswer.Value() : Status::RequestIntervalTooLow;
    switch (last) {
    case Status::Found: return "已定位";
    case Status::NotFound:
        return facts.located ? "已定位（最近一次未能定位：NotFound）"
                             : "未能定位（NotFound）：请对准地图所在的场景，慢慢移动";
    case Status::UnknownError:
    case Status::RequestTimeout:
    case Status::QpsLimitExceeded:
    case Status::WakingUp: return fmt::format("定位服务未能回答（{}）：请检查网络，定位会自动重试", AR::ToString(last));
    case Status::RequestIntervalTooLow: break;  // the tracker's own pace: still searching
    }
    return facts.located ? "已定位" : "正在定位：请对准地图所在的场景";
}

}  // namespace

std::string ValidationGuideLine(const ValidationGuideFacts& facts) {
    std::string localization;
    if (facts.sessionBroken) {
        localization = "没有画面来源，无法定位";
    } else if (facts.clsReady.OnSome() && facts.clsReady.Value()) {
        localization = !facts.localizationOn ? PausedGuide : LocalizingGuide(facts);
    }
    std::string annotations;
    if (facts.annotationReady.OnSome()) {
        if (!facts.annotationReady.Value()) {
            annotations = "标注加载中…";
        } else {
            annotations = fmt::format("已放置 {} 个标注、{} 条路线", facts.placedNodes, facts.placedRoutes);
            if (!facts.located) annotations += fmt::format("（{}）", UnlocatedNote);
        }
    }
    if (localization.empty()) return annotations;
    if (annotations.empty()) return localization;
    return localization + " · " + annotations;
}

}  // namespace Tessel::Vela::Validation
