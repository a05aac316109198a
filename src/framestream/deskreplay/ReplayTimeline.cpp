#include "framestream/deskreplay/ReplayTimeline.h"

#include "ar/recording/FramePlayer.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framestream/playback/TFSPlaybackToolbar.h"
#include "localize/data/ResolveData.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Tessel::Vela::Validation {

Engine::Color ReplayTimeline::StatusColour(AR::VelaTrackerLocalizationStatus status) {
    using Status = AR::VelaTrackerLocalizationStatus;
    switch (status) {
    case Status::Found: return {0.2f, 0.85f, 0.3f, 1.0f};
    case Status::NotFound: return {1.0f, 0.72f, 0.1f, 1.0f};
    case Status::WakingUp: return {0.55f, 0.65f, 0.85f, 1.0f};
    case Status::RequestTimeout:
    case Status::RequestIntervalTooLow:
    case Status::QpsLimitExceeded: return {0.7f, 0.35f, 0.95f, 1.0f};
    case Status::UnknownError: break;
    }
    return {0.95f, 0.25f, 0.2f, 1.0f};
}

void ReplayTimeline::Bind(Engine::Text* line, Engine::Text* summary) {
    lineText = line;
    summaryText = summary;
}

bool ReplayTimeline::AddLive(const AR::FramePlayer* player, double timestamp,
                             AR::VelaTrackerLocalizationStatus status) {
    if (player == nullptr || player->Length() <= 0) return false;
    const double at = (timestamp - player->StartTimestamp()) / player->Length();
    const Mark mark{static_cast<float>(std::clamp(at, 0.0, 1.0)), status, true, -1, timestamp};
    all.push_back(mark);
    foundMarks += mark.status == AR::VelaTrackerLocalizationStatus::Found ? 1 : 0;
    AddTick(mark);
    ShowText();
    return true;
}

void ReplayTimeline::Replayed(double timestamp, int set) {
    if (!replayedTimestamps.empty() && timestamp < replayedTimestamps.back()) {
        replayedTimestamps.clear();
        replayedSets.clear();
    }
    // Within a pass the times only grow: an answer already counted for this frame stands at the end.
    for (std::size_t i = replayedTimestamps.size(); i-- > 0 && replayedTimestamps[i] == timestamp;)
        if (replayedSets[i] == set) return;
    replayedTimestamps.push_back(timestamp);
    replayedSets.push_back(set);
    ShowText();
}

void ReplayTimeline::Clear() {
    replayedTimestamps.clear();
    replayedSets.clear();
    all.clear();
    errorColours.clear();
    foundMarks = 0;
    foreignRecords = 0;
    marksFromRecords = static_cast<std::size_t>(-1);  // rebuilt for the new recording's span
    RemoveTicks();
    ShowText();
}

void ReplayTimeline::RemoveTicks() {
    ticks.clear();
    if (Engine::GameObject* line = lineText ? lineText->gameObject() : nullptr) {
        for (Engine::GameObject* child : line->children()) Engine::Destroy(child);
    }
}

void ReplayTimeline::Rebuild(const TFSPlaybackToolbar& toolbar) {
    const AR::FramePlayer* player = toolbar.player();
    if (player == nullptr || !player->IsOpen() || player->Length() <= 0) return;
    std::size_t records = 0;
    for (int i = 0; i < PlaybackResultSlots::Count; ++i) {
        if (const ResolveDataPlayer* slot = toolbar.resultPlayer(i); slot && slot->loaded())
            records += slot->Records().size();
    }
    if (records == marksFromRecords) return;
    marksFromRecords = records;
    std::erase_if(all, [](const Mark& mark) { return !mark.live; });
    foreignRecords = 0;
    // A frame's answer lies within the recording; a little slack for timestamps rounded when saved.
    constexpr double Slack = 0.001;
    const double span = player->Length();
    for (int i = 0; i < PlaybackResultSlots::Count; ++i) {
        const ResolveDataPlayer* slot = toolbar.resultPlayer(i);
        if (!slot || !slot->loaded()) continue;
        for (const Data::ResolveData& record : slot->Records()) {
            if (!record.frameInput) continue;
            const double since = record.frameInput->timestamp - player->StartTimestamp();
            if (since < -Slack || since > span + Slack) {
                ++foreignRecords;
                continue;
            }
            const double at = since / span;
            const auto status =
                record.response ? record.response->status : AR::VelaTrackerLocalizationStatus::UnknownError;
            all.push_back(
                {static_cast<float>(std::clamp(at, 0.0, 1.0)), status, false, i, record.frameInput->timestamp});
        }
    }
    foundMarks = 0;
    for (const Mark& mark : all) foundMarks += mark.status == AR::VelaTrackerLocalizationStatus::Found ? 1 : 0;
    if (lineText) {
        RemoveTicks();
        for (const Mark& mark : all) AddTick(mark);
    }
    ShowText();
}

bool ReplayTimeline::TwoSets() const {
    bool first = false, second = false;
    for (const Mark& mark : all) {
        first = first || (!mark.live && mark.set == 0);
        second = second || (!mark.live && mark.set == 1);
    }
    return first && second;
}

namespace {

constexpr double SameFrame = 0.001;

}  // namespace

// A saved answer's tick fills the timeline's height (with two sets: the first set's the lower part,
// the second's the upper, a gap between them so that two ticks of one colour read as two rows); a live
// one its upper half, so both show.
void ReplayTimeline::AddTick(const Mark& mark) {
    Engine::GameObject* line = lineText ? lineText->gameObject() : nullptr;
    if (line == nullptr) return;
    const bool split = !mark.live && TwoSets();
    const char* name = mark.live ? "LiveMark" : split && mark.set == 1 ? "Mark2" : "Mark";
    Engine::GameObject* tick = Engine::GameObject::Create(name, line);
    auto* image = tick->AddComponent<Engine::Image>();
    image->raycastTarget = false;
    ticks.emplace_back(image);
    auto* rect = tick->AddComponent<Engine::RectTransform>();
    constexpr float RowGap = 0.16f;  // of the timeline's height, between the two sets' rows
    const float bottom = mark.live ? 0.5f : split && mark.set == 1 ? 0.5f + RowGap / 2 : 0.0f;
    const float top = split && mark.set == 0 ? 0.5f - RowGap / 2 : 1.0f;
    rect->anchorMin = {mark.at, bottom};
    rect->anchorMax = {mark.at, top};
    rect->sizeDelta = {4.0f, 0.0f};
    Engine::Color colour = StatusColour(mark.status);
    for (const auto& [timestamp, byError] : errorColours) {
        if (std::abs(timestamp - mark.timestamp) <= SameFrame) colour = byError;
    }
    image->color = colour;
}

void ReplayTimeline::ColourByError(double timestamp, Engine::Color colour) {
    errorColours.emplace_back(timestamp, colour);
    for (std::size_t i = 0; i < all.size() && i < ticks.size(); ++i) {
        Engine::Image* image = ticks[i].Get();
        if (image != nullptr && std::abs(all[i].timestamp - timestamp) <= SameFrame) image->color = colour;
    }
}

void ReplayTimeline::ShowText() {
    if (Engine::Text* shown = summaryText ? summaryText.Get() : lineText.Get()) {
        const auto live = std::count_if(all.begin(), all.end(), [](const Mark& mark) { return mark.live; });
        std::string text =
            fmt::format("{} 个回答，{} 个 Found，已回放 {}", all.size(), foundMarks, replayedTimestamps.size());
        if (live > 0) text += fmt::format("，实时 {}", live);
        if (foreignRecords > 0) text += fmt::format("，{} 个属于其他录制", foreignRecords);
        shown->SetText(text);
    }
}

}  // namespace Tessel::Vela::Validation
