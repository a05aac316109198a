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

std::string ValidationGuideLine(const ValidationGuideFacts& facts) {
    std::string localization;
    if (facts.sessionBroken) {
        localization = "没有画面来源，无法定位";
    } else if (facts.clsReady.OnSome() && facts.clsReady.Value()) {
        localization = !facts.localizationOn ? PausedGuide
                       : facts.located       ? "已定位"
                                             : "正在定位：请对准地图所在的场景";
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
