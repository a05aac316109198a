// TFSPlaybackToolbar: replays a recorded frame stream through the session's frame player as if it
// were live camera input, inside the authoring editor (on the desktop: the playback scene). Its
// controls are found by object name below the toolbar, inactive ones included: buttons "Play",
// "Pause", "Replay", "Open", "Folder1", "Folder2"; toggles "TfsControl" (camera image),
// "TvmControl" (map mesh), "AnnoControl" (annotations), "LogControl" (log missing results); sliders
// "TVMAlpha" (mesh opacity) and "TFSProgress" (position), and the text "TFSProgress" (position and
// length as mm:ss). Space plays or pauses; a right click outside the interface hides or shows it.
//
//   not ready ──Setup(editor)──▶ paused (Play shown)
//   Play ─▶ preloading ─▶ playing (Pause shown);  Pause ─▶ paused;  Replay ─▶ stopped ─▶ as Play,
//   trackers reset;  Open ─▶ paused, new file, then as Replay;  the end of the stream ─▶ paused.
//
// Opening another recording empties the result slots (their answers were saved for the recording
// played before, and frame timestamps of two recordings may coincide) and raises Opened once it is
// open, so that whatever belongs to a recording can follow. A recording that cannot be opened leaves
// the one played before as it was, and the overlay says why ("无法打开 <path>：<reason>"); one whose
// metadata cannot be loaded when Play is pressed stays paused ("无法播放 <path>：<reason>"). For a result
// set that gives nothing to replay, or left records out, the overlay says why.
//
// Two result-set slots (PlaybackResultSlots) load saved results (a result-list configuration, or one
// saved record whose folder is then played with the stabilizer on); each played frame's saved result
// is raised as ResolveUpdate (the localize toolbar shows it). The map's mesh tiles are drawn over the
// camera image by PlaybackMeshOverlay. Outside the editor the toolbar only warns that it cannot be used.
//
// Ownership: a component of the toolbar's canvas object; owns its overlay and result slots.
// Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "framestream/playback/CameraAspectCheck.h"
#include "framestream/playback/PlaybackMeshOverlay.h"
#include "framestream/playback/PlaybackResultSlots.h"
#include "localize/ResolveDataPlayer.h"
#include "localize/ResolveUpdateSource.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Tessel::AR {
class ARSession;
class DiagnosticsController;
class FramePlayer;
class OutputFrame;
class VelaTrackerFrameFilter;
}  // namespace Tessel::AR

namespace Tessel::Engine {
class Button;
class Canvas;
class Slider;
class Text;
class Toggle;
}  // namespace Tessel::Engine

namespace Tessel::MapScene {
class TileMeshHolder;
}

namespace Tessel::Vela::Validation {

class TFSPlaybackToolbar : public ResolveUpdateSource {
public:
    static constexpr const char* TypeName = "Tessel.Vela.Validation.TFSPlaybackToolbar";
    static constexpr const char* SetupFailure = "TFSPlaybackToolbar disabled: ARSession or FramePlayer not found";
    // Seconds the overlay shows why a recording cannot be opened or played.
    static constexpr double FailureSeconds = 10.0;

    TFSPlaybackToolbar();
    ~TFSPlaybackToolbar() override;

    // Set in the scene: the asset path of the mesh overlay material.
    std::string TVMMaterial = "TVMMesh";

    // Throws std::logic_error (SetupFailure) and deactivates the toolbar when the session or an
    // active frame player is missing.
    void Setup(AR::ARSession* session);

    void TFSResume();
    void TFSPause();
    void TFSRestart();
    void TFSOpen();
    void OpenResolveData(int index);
    // Empties slot `index`: its answers are no longer replayed and its button shows its caption again.
    void UnloadResolveData(int index);
    // Loads a result set into slot `index` (0 or 1) as OpenResolveData does once a file was read;
    // `name` labels the slot's button.
    void LoadResolveData(int index, const ResolveDataPlayer::Config& config, const std::string& name);
    void TVMAlpha(float value);
    void SwitchTvmDisplay(bool on);
    void SwitchCameraImage(bool on);
    void SwitchAnnotationDisplay(bool on);

    // A mesh tile placed after the toolbar started (downloaded): it gets its overlay material as the
    // tiles found at the start did. Nothing before the start or when not ready.
    void AddMeshTile(MapScene::TileMeshHolder* holder);

    // Desk replay beyond the toolbar's buttons: jump to a time, or step whole frames (paused).
    void SeekTo(float seconds);
    void StepFrames(int frames);
    // Loads the recording's metadata and shows its first frame, paused (a replay that opens paused).
    void Cue();

    // What Opened tells: the recording now open, the one played before, and the result slots (from 0)
    // emptied because their answers were saved for that one (none when no set was loaded or the same
    // recording was opened again).
    struct OpenedRecording {
        std::string path;
        std::string previous;
        std::vector<int> emptiedSlots;
    };
    // Raised for a recording chosen with Open once it is open, before it restarts.
    Engine::Event<const OpenedRecording&> Opened;

    bool ready() const { return isReady; }
    AR::FramePlayer* player() const { return framePlayer.Get(); }
    float tvmAlpha() const { return overlay.alpha; }
    bool isTvmHide() const { return overlay.hidden; }
    const std::vector<std::shared_ptr<Engine::Material>>& tvmMaterials() const { return overlay.tileMaterials(); }
    const ResolveDataPlayer* resultPlayer(int index) const { return slots.player(index); }
    // The name result set `index` was loaded with (empty for an empty slot).
    const std::string& resultName(int index) const { return slots.name(index); }

    Engine::Ref<Engine::Button> TFSPlayButton, TFSPauseButton;
    Engine::Ref<Engine::Slider> TFSSlider, TVMAlphaSlider;
    Engine::Ref<Engine::Text> TfsProgressText;
    Engine::Ref<Engine::Toggle> LogToggle;
    std::array<Engine::Ref<Engine::Button>, 2> ResolveDataFolder;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void WarnOutsideEditor();
    void BindControls();
    void OnFrameChange(const AR::OutputFrame& frame);
    Engine::Routine PreloadAndPlay(bool play);
    void ShowFailure(const std::string& message);
    Engine::Routine OpenRecording(std::string path, bool wasPlaying);
    void SayWhatWasLeftOut(int index, const std::string& name, const ResolveDataPlayer& loaded);
    void SetPlaying(bool playing);
    bool PlayerActive() const;

    Engine::Ref<AR::ARSession> session;
    Engine::Ref<AR::DiagnosticsController> diagnostics;
    Engine::Ref<AR::FramePlayer> framePlayer;
    Engine::Ref<AR::VelaTrackerFrameFilter> velaTracker;
    bool isReady = false;
    bool preloading = false;  // Play pressed, the player not started yet
    PlaybackMeshOverlay overlay;
    PlaybackResultSlots slots{ResolveDataFolder};
    CameraAspectCheck aspect;
    Engine::EventHandle frameChangeHandle, frameUpdateHandle;
    Engine::Ref<Engine::Canvas> canvas;
};

// "01:01 / 02:05": position and length as whole minutes and seconds.
std::string PlaybackProgressText(float position, float length);

}  // namespace Tessel::Vela::Validation
