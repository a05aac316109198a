#include "framestream/deskreplay/ReplaySlotLabels.h"

#include "engine/platform/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"
#include "framestream/playback/TFSPlaybackToolbar.h"

#include <fmt/format.h>

#include <vector>

namespace Tessel::Vela::Validation {
namespace {

constexpr std::size_t ButtonCharacters = 12;
constexpr std::size_t PreviousCharacters = 20;

bool Within(const Engine::GameObject* object, const Engine::GameObject* ancestor) {
    for (const Engine::GameObject* at = object; at; at = at->parent()) {
        if (at == ancestor) return true;
    }
    return false;
}

}  // namespace

Engine::Color ReplaySlotLabels::SetColour(int index) {
    return index == 0 ? Engine::Color{0.35f, 0.85f, 1.0f, 1.0f} : Engine::Color{1.0f, 0.5f, 0.9f, 1.0f};
}

std::string ReplaySlotLabels::EndOfName(const std::string& name, std::size_t keep) {
    const std::vector<char32_t> characters = Engine::Utf8::Decode(name);
    if (characters.size() <= keep || keep == 0) return name;
    const auto end = characters.end();
    return "…" + Engine::Utf8::Encode(std::vector<char32_t>(end - static_cast<std::ptrdiff_t>(keep - 1), end));
}

void ReplaySlotLabels::Bind(Engine::Text* legend, Engine::Text* tooltip) {
    legendText = legend;
    tooltipText = tooltip;
}

void ReplaySlotLabels::Emptied(const std::vector<int>& slots, const std::string& previous) {
    if (slots.empty()) {
        emptiedNote.clear();
        return;
    }
    std::string numbers;
    for (const int slot : slots) numbers += fmt::format("{}{}", numbers.empty() ? "" : "、", slot + 1);
    emptiedNote = fmt::format("已清空结果 {}：{}属于上个录制 {}，请为本录制重新选择", numbers,
                              slots.size() > 1 ? "它们" : "它", EndOfName(previous, PreviousCharacters));
}

void ReplaySlotLabels::Update(const TFSPlaybackToolbar& toolbar) {
    const bool both = !toolbar.resultName(0).empty() && !toolbar.resultName(1).empty();
    std::string legend;
    std::string pointed;
    const Engine::GameObject* under = Engine::EventSystem::RaycastTop(Engine::Input::mousePosition());
    for (int i = 0; i < PlaybackResultSlots::Count; ++i) {
        const std::string& name = toolbar.resultName(i);
        Engine::Button* button = toolbar.ResolveDataFolder[static_cast<std::size_t>(i)].Get();
        if (name.empty() || button == nullptr) continue;
        if (auto* label = button->gameObject()->GetComponentInChildren<Engine::Text>(true)) {
            label->SetText(EndOfName(name, ButtonCharacters));
            label->color = SetColour(i);
        }
        const char* row = !both ? "" : i == 0 ? "（下排）" : "（上排）";
        const ResolveDataPlayer* player = toolbar.resultPlayer(i);
        const char* state = player == nullptr || !player->loaded() ? "（载入中）"
                            : player->Records().empty()            ? "（无记录）"
                                                                   : "";
        legend += fmt::format("{}结果 {}{}：{}{}", legend.empty() ? "" : "   ", i + 1, row, name, state);
        if (under != nullptr && button->gameObject()->activeInHierarchy() && Within(under, button->gameObject()))
            pointed = fmt::format("结果 {}：{}", i + 1, name);
    }
    if (!legend.empty()) emptiedNote.clear();  // a set was chosen for this recording
    if (Engine::Text* shown = legendText.Get()) shown->SetText(legend.empty() ? emptiedNote : legend);
    if (Engine::Text* tip = tooltipText.Get()) {
        tip->SetText(pointed);
        tip->gameObject()->SetActive(!pointed.empty());
    }
}

}  // namespace Tessel::Vela::Validation
