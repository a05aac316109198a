// PlaybackResultSlots: the playback toolbar's two result-set slots. Each slot is a button ("Folder1",
// "Folder2", hidden when bound) and, once a set was chosen, a ResolveDataPlayer that loads it and then
// replays its answers frame by frame. The button tells the slot's state: its own caption while empty,
// the set's short name, blue and not pressable while loading, green once loaded; a chosen file that is
// no result set leaves it white at low opacity.
//
// Ownership: a member of TFSPlaybackToolbar, which runs the loading routines; owns the result players
// (unloaded ones are kept until the slots go, since a stopped load still ends on the runner) and
// refers to the toolbar's button array. Thread affinity: main thread.
#pragma once

#include "engine/scene/Ref.h"
#include "localize/ResolveDataPlayer.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::AR {
class ARSession;
struct InputFrameData;
}  // namespace Tessel::AR

namespace Tessel::Engine {
class Button;
class Component;
class GameObject;
}  // namespace Tessel::Engine

namespace Tessel::Vela::Validation {

namespace Data {
class ResolveData;
}

class PlaybackResultSlots {
public:
    static constexpr int Count = 2;
    using Buttons = std::array<Engine::Ref<Engine::Button>, Count>;
    // A played frame's timestamp and its saved answer (nullptr when none was saved for it).
    using Delivered = std::function<void(double timestamp, const Data::ResolveData* record)>;

    explicit PlaybackResultSlots(Buttons& buttons) : buttons(buttons) {}
    ~PlaybackResultSlots();

    // Finds "Folder1" and "Folder2" below `toolbar`, remembers their captions, hides them and makes a
    // press call `pressed` with the slot's index.
    void Bind(Engine::GameObject* toolbar, const std::function<void(int)>& pressed);

    // What a chosen file gives: a result-list configuration with folders, or for one saved record
    // (with application and frame) its folder with the stabilizer on, or for a folder that folder
    // with the stabilizer on; nothing for anything else.
    static std::optional<ResolveDataPlayer::Config> ReadResultSet(const std::filesystem::path& file);

    // Called once slot `index` has loaded (not when it was unloaded meanwhile).
    using Loaded = std::function<void(int index, const ResolveDataPlayer& player)>;
    // Starts loading into slot `index`; `name` labels its button. A slot still loading keeps its player.
    void Load(int index, AR::ARSession* session, Engine::Component* runner, const ResolveDataPlayer::Config& config,
              const std::string& name, Delivered delivered, Loaded loaded = {});
    // Empties slot `index`: its answers are no longer replayed and its button shows its caption again.
    void Unload(int index);
    // Shows slot `index` as not loaded (white, low opacity).
    void ShowNotLoaded(int index);

    // Gives each loaded slot the frame just played.
    void Deliver(const std::shared_ptr<const AR::InputFrameData>& frame) const;
    // Resets each slot's tracker (the recording replays from the start).
    void Restart();
    // Ends every load, unloaded ones included.
    void StopAll();

    const ResolveDataPlayer* player(int index) const;
    // The name slot `index` was loaded with; empty while the slot is empty.
    const std::string& name(int index) const;

private:
    void Colour(int index, float r, float g, float b);

    Buttons& buttons;
    std::array<std::string, Count> captions;
    std::array<std::string, Count> names;
    std::array<std::unique_ptr<ResolveDataPlayer>, Count> players;
    std::vector<std::unique_ptr<ResolveDataPlayer>> unloaded;
};

// "202...bby" for a name longer than 9 characters: its first 3, "..." and its last 3; else the name.
std::string ShortFolderLabel(const std::string& fileStem);

}  // namespace Tessel::Vela::Validation
