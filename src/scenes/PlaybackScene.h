// The desk replay scene of the desktop, which plays the part of the authoring editor: the map's mesh
// tiles, the camera with the replayed camera image behind the scene, a playback session (frame
// player, Vela tracker, recorder), the playback toolbar with the desk-replay controls, and the localize
// toolbar that shows each replayed answer. Reached with `--scene FrameStreamPlayback` and by
// `vela-toolbox play`. The toolbar only works in the editor: run it with `--platform LinuxEditor`
// (the play command does).
// Thread affinity: main thread.
#pragma once

#include "service/catalogue/CLSInfo.h"
#include "service/NetworkSettings.h"

#include <filesystem>
#include <optional>

#include <string>
#include <vector>

namespace Tessel::Vela::Toolbox::Scenes {

inline constexpr const char* PlaybackSceneName = "FrameStreamPlayback";  // VelaToolBoxMenu::DeskReplayScene

struct PlaybackSceneSettings {
    std::string recording;                          // empty: the recording opened last (settings)
    std::vector<std::string> resultFolders;         // up to two
    std::vector<std::string> tiles;                 // .glb map tiles named after their block
    std::optional<Vela::Service::CLSInfo> service;  // signed in: its maps' tiles are downloaded
    Vela::Service::NetworkSettings network =
        Vela::Service::NetworkSettings::Defaults();  // service hosts, answers' domain
    bool autoPlay = false;
    std::filesystem::path world;   // the recording's vela-localcloud world: tags in the walk picture
    bool quitAtEnd = false;        // the app quits when the recording has played to its end
    bool chooseRecording = false;  // the file panel opens at the start (reached from the menu)
};

void BuildPlaybackScene(const PlaybackSceneSettings& settings);
void RegisterPlaybackScene(const PlaybackSceneSettings& settings);

}  // namespace Tessel::Vela::Toolbox::Scenes
