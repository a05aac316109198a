#include "framestream/playback/PlaybackResultSlots.h"

#include "base/AtomicFile.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "localize/data/ResolveData.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"

#include <system_error>

namespace Tessel::Vela::Validation {
namespace {

constexpr float LowAlpha = 0.35686275f;
constexpr float Blue = 0.5254902f;

Engine::Button* FindButton(Engine::GameObject* root, std::string_view name) {
    for (Engine::Button* candidate : root->GetComponentsInChildren<Engine::Button>(true)) {
        if (candidate->gameObject()->name() == name) return candidate;
    }
    return nullptr;
}

}  // namespace

std::string ShortFolderLabel(const std::string& fileStem) {
    if (fileStem.size() <= 9) return fileStem;
    return fileStem.substr(0, 3) + "..." + fileStem.substr(fileStem.size() - 3);
}

PlaybackResultSlots::~PlaybackResultSlots() = default;

void PlaybackResultSlots::Bind(Engine::GameObject* toolbar, const std::function<void(int)>& pressed) {
    for (int i = 0; i < Count; ++i) {
        Engine::Button* folder = FindButton(toolbar, i == 0 ? "Folder1" : "Folder2");
        buttons[static_cast<std::size_t>(i)] = folder;
        if (!folder) continue;
        folder->onClick.Add([pressed, i] { pressed(i); });
        if (auto* label = folder->gameObject()->GetComponentInChildren<Engine::Text>(true))
            captions[static_cast<std::size_t>(i)] = label->text();
        folder->gameObject()->SetActive(false);
    }
}

std::optional<ResolveDataPlayer::Config> PlaybackResultSlots::ReadResultSet(const std::filesystem::path& file) {
    std::error_code ignored;
    if (std::filesystem::is_directory(file, ignored)) {
        ResolveDataPlayer::Config folder;
        folder.folders = {file.string()};
        folder.stabilizer = true;
        return folder;
    }
    const auto text = Engine::ReadFile(file);
    if (!text) return std::nullopt;
    std::optional<ResolveDataPlayer::Config> config;
    try {
        config = ResolveDataPlayer::Config::FromText(*text);
    } catch (const std::exception&) {}
    if (config && !config->folders.empty()) return config;
    try {
        const auto record = Data::FromRecordJson<Data::ResolveData>(*text);
        if (record.application && record.frameInput) {
            ResolveDataPlayer::Config single;
            single.folders = {file.parent_path().string()};
            single.stabilizer = true;
            return single;
        }
    } catch (const std::exception&) {}
    return std::nullopt;
}

const std::string& PlaybackResultSlots::name(int index) const {
    static const std::string none;
    return index >= 0 && index < Count ? names[static_cast<std::size_t>(index)] : none;
}

const ResolveDataPlayer* PlaybackResultSlots::player(int index) const {
    return index >= 0 && index < Count ? players[static_cast<std::size_t>(index)].get() : nullptr;
}

void PlaybackResultSlots::Colour(int index, float r, float g, float b) {
    Engine::Button* button = buttons[static_cast<std::size_t>(index)].Get();
    if (button == nullptr) return;
    Engine::Graphic* graphic = button->targetGraphic.Get();
    if (graphic == nullptr) graphic = button->gameObject()->GetComponent<Engine::Graphic>();
    if (graphic != nullptr) graphic->color = {r, g, b, LowAlpha};
}

void PlaybackResultSlots::ShowNotLoaded(int index) {
    if (index >= 0 && index < Count) Colour(index, 1, 1, 1);
}

void PlaybackResultSlots::Unload(int index) {
    if (index < 0 || index >= Count) return;
    auto& slot = players[static_cast<std::size_t>(index)];
    if (!slot) return;
    slot->Stop();
    unloaded.push_back(std::move(slot));
    names[static_cast<std::size_t>(index)].clear();
    if (Engine::Button* button = buttons[static_cast<std::size_t>(index)].Get()) {
        if (auto* label = button->gameObject()->GetComponentInChildren<Engine::Text>(true))
            label->SetText(captions[static_cast<std::size_t>(index)]);
        button->SetInteractable(true);
    }
    Colour(index, 1, 1, 1);
}

void PlaybackResultSlots::Load(int index, AR::ARSession* session, Engine::Component* runner,
                               const ResolveDataPlayer::Config& config, const std::string& name, Delivered delivered,
                               Loaded loaded) {
    if (index < 0 || index >= Count) return;
    auto& slot = players[static_cast<std::size_t>(index)];
    // A slot still loading keeps its player: the loading routine runs on the runner and refers to it.
    if (slot && !slot->loaded()) return;
    if (Engine::Button* button = buttons[static_cast<std::size_t>(index)].Get()) {
        if (auto* label = button->gameObject()->GetComponentInChildren<Engine::Text>(true)) {
            label->SetText(ShortFolderLabel(name));
        }
        button->SetInteractable(false);
    }
    Colour(index, 0, Blue, 1);
    names[static_cast<std::size_t>(index)] = name;
    slot = std::make_unique<ResolveDataPlayer>();
    const ResolveDataPlayer* started = slot.get();
    slot->Start(
        session, config, runner,
        [this, index, started, loaded = std::move(loaded)] {
            if (players[static_cast<std::size_t>(index)].get() != started) return;  // unloaded meanwhile
            Colour(index, Blue, 1, 0);
            if (Engine::Button* button = buttons[static_cast<std::size_t>(index)].Get()) button->SetInteractable(true);
            if (loaded) loaded(index, *started);
        },
        std::move(delivered));
}

void PlaybackResultSlots::Deliver(const std::shared_ptr<const AR::InputFrameData>& frame) const {
    for (const auto& slot : players) {
        if (slot && slot->loaded()) slot->Deliver(frame);
    }
}

void PlaybackResultSlots::Restart() {
    for (auto& slot : players) {
        if (slot) slot->Restart();
    }
}

void PlaybackResultSlots::StopAll() {
    for (auto& slot : players) {
        if (slot) slot->Stop();
    }
    for (auto& slot : unloaded) slot->Stop();
}

}  // namespace Tessel::Vela::Validation
