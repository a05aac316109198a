/*
 * Connects the controls found in the scene to the session's frame player and keeps the two in
 * step: handlers act on the player, and Update copies its time and the end of play back to the
 * controls. Setup must succeed before Start binds anything, because the rest relies on `session`
 * and `framePlayer`. Playing and opening run as coroutines that await the player's metadata first,
 * so buttons and settings can change while they are suspended. Frames reported by the session pass
 * through OnFrameChange to the loaded result players, whose answers leave as ResolveUpdate. The
 * opacity controls only store `alpha` and `tvmHidden`; the camera's pre-render handler applies
 * them.
 */
#include "framestream/TFSPlaybackToolbar.h"

#include "ar/ARSession.h"
#include "ar/CameraImageRenderer.h"
#include "ar/DenseSpatialMapDepthRenderer.h"
#include "ar/DiagnosticsController.h"
#include "ar/FramePlayer.h"
#include "ar/OutputFrame.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framestream/CameraEventHandler.h"
#include "framestream/RecordClock.h"
#include "localize/Config.h"
#include "localize/UtilSession.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "mapscene/AnnotationNode.h"
#include "mapscene/BlockHolder.h"
#include "mapscene/BlockRootController.h"
#include "mapscene/TileMeshHolder.h"
#include "primitives/EditorDelegate.h"

#include <fmt/format.h>

#include <filesystem>
#include <stdexcept>

namespace Tessel::Vela::Validation {
namespace {

constexpr double CustomSessionWarningSeconds = 3.0;
constexpr double EditorOnlyWarningSeconds = 10.0;
// Equals 91/255; ColourFolderButton gives it to a folder button's graphic in each state.
constexpr float LowAlpha = 0.35686275f;
// Equals 134/255. It is a channel value, not a whole colour: green in the loading colour (0, Blue,
// 1) and red in the loaded colour (Blue, 1, 0).
constexpr float Blue = 0.5254902f;

// Returns null when nothing matches. Callers test for that, so a scene may leave a control out.
template <class T> T* FindNamed(Engine::GameObject* root, std::string_view name) {
    // Several controls share a name (the slider and the text "TFSProgress"): find the one of this kind.
    for (T* candidate : root->GetComponentsInChildren<T>(true)) {
        if (candidate->gameObject()->name() == name) return candidate;
    }
    return nullptr;
}

std::string EditorOnlyWarning() {
    return fmt::format("{} can only be used in editor. Please remove the tool(s) before build.",
                       TFSPlaybackToolbar::TypeName);
}

}  // namespace

// Nine characters is the limit because the short form is itself 3 + 3 + 3 long. A stem of ten,
// "resultlist", becomes "res...ist".
std::string ShortFolderLabel(const std::string& fileStem) {
    if (fileStem.size() <= 9) return fileStem;
    return fileStem.substr(0, 3) + "..." + fileStem.substr(fileStem.size() - 3);
}

std::string PlaybackProgressText(float position, float length) {
    return RecordClock::Text(position) + " / " + RecordClock::Text(length);
}

TFSPlaybackToolbar::TFSPlaybackToolbar() = default;
TFSPlaybackToolbar::~TFSPlaybackToolbar() = default;

// Null means either an index outside 0..1 or an empty slot.
const ResolveDataPlayer* TFSPlaybackToolbar::resultPlayer(int index) const {
    return index >= 0 && index < 2 ? resolveDataPlayer[static_cast<std::size_t>(index)].get() : nullptr;
}

// `isReady` is cleared first, so a repeated call that fails does not leave the toolbar marked
// ready. The player is searched for among inactive objects too, but one whose object is inactive
// counts as missing.
void TFSPlaybackToolbar::Setup(AR::ARSession* arSession) {
    isReady = false;
    session = arSession;
    diagnostics = arSession ? arSession->Diagnostics() : nullptr;
    framePlayer = arSession ? arSession->gameObject()->GetComponentInChildren<AR::FramePlayer>(true) : nullptr;
    if (session && framePlayer && framePlayer->gameObject()->activeInHierarchy()) {
        isReady = true;
        return;
    }
    // Deactivated before the throw, so the toolbar is off whatever the caller does with the
    // exception.
    gameObject()->SetActive(false);
    throw std::logic_error(SetupFailure);
}

// Tested again by the handlers instead of trusting Setup, since the player's object may be
// deactivated or destroyed later.
bool TFSPlaybackToolbar::PlayerActive() const { return framePlayer && framePlayer->gameObject()->activeInHierarchy(); }

// Start takes this path before it calls StartStandalone, so `diagnostics` is null unless Setup was
// called from elsewhere; the log then carries the warning alone.
void TFSPlaybackToolbar::WarnOutsideEditor() {
    Engine::Log::Warning("{}", EditorOnlyWarning());
    for (const char* name : {"Play", "Pause", "Replay", "Open"}) {
        if (auto* button = FindNamed<Engine::Button>(gameObject(), name)) {
            button->onClick.Add([this] {
                Engine::Log::Warning("{}", EditorOnlyWarning());
                if (diagnostics) diagnostics->EnqueueMessage(EditorOnlyWarning(), EditorOnlyWarningSeconds);
            });
        }
    }
}

void TFSPlaybackToolbar::Start() {
    if (!Engine::Application::isEditor()) {
        WarnOutsideEditor();
        return;
    }
    // The outcome is read from `isReady`, which only a successful Setup sets.
    Util::StartStandalone(TypeName, CustomSessionWarningSeconds, [this](AR::ARSession* s) { Setup(s); });
    if (!isReady) return;
    BindControls();
    // The buttons need an event system to receive clicks. Inactive ones are searched as well, so
    // that a scene which has one does not get a second.
    if (!Engine::EventSystem::current() && !Engine::GameObject::FindObjectOfType<Engine::EventSystem>(true)) {
        Engine::GameObject* events = Engine::GameObject::Create("EventSystem");
        events->AddComponent<Engine::EventSystem>();
        events->AddComponent<Engine::StandaloneInputModule>();
    }
    velaTracker = session->gameObject()->GetComponentInChildren<AR::VelaTrackerFrameFilter>(true);
    // `tfsPath` holds the full path picked in the file panel, so the player must not resolve it
    // against another folder.
    framePlayer->FilePathType = AR::PathType::Absolute;
    framePlayer->FilePath = Config::Instance().tfsPath;
    SetUpMeshOverlay();
    // The value is set without notifying and then read back, so TVMAlpha runs once, with what the
    // slider really holds, even if its range limited the stored setting.
    if (TVMAlphaSlider) {
        TVMAlphaSlider->SetValueWithoutNotify(Config::Instance().tvmAlpha);
        TVMAlpha(TVMAlphaSlider->value());
    } else {
        TVMAlpha(Config::Instance().tvmAlpha);
    }
    if (Engine::Camera* main = Engine::Camera::main()) {
        main->clearFlags = Engine::CameraClearFlags::SolidColor;
        main->backgroundColor = {0, 0, 0, 1};
    }
    // Both lambdas capture `this`; the handles are kept so that OnDestroy can remove them while
    // the session lives on.
    frameUpdateHandle = session->FrameUpdate.Add([this](const AR::OutputFrame& frame) { CheckAspect(frame); });
    frameChangeHandle =
        session->FrameChange.Add([this](const AR::OutputFrame& frame, const glm::quat&) { OnFrameChange(frame); });
    canvas = gameObject()->GetComponent<Engine::Canvas>();
    SetPlaying(false);
}

// Finds every control by name and attaches its handler. The helpers take a member function pointer
// and skip a control that is absent, so the fields set here may be null.
void TFSPlaybackToolbar::BindControls() {
    auto button = [this](const char* name, auto action) {
        Engine::Button* found = FindNamed<Engine::Button>(gameObject(), name);
        if (found) found->onClick.Add([this, action] { (this->*action)(); });
        return found;
    };
    TFSPlayButton = button("Play", &TFSPlaybackToolbar::TFSResume);
    TFSPauseButton = button("Pause", &TFSPlaybackToolbar::TFSPause);
    button("Replay", &TFSPlaybackToolbar::TFSRestart);
    button("Open", &TFSPlaybackToolbar::TFSOpen);
    for (int i = 0; i < 2; ++i) {
        Engine::Button* folder = FindNamed<Engine::Button>(gameObject(), i == 0 ? "Folder1" : "Folder2");
        // Stored even when null, so that the array index stays the slot number.
        ResolveDataFolder[static_cast<std::size_t>(i)] = folder;
        if (!folder) continue;
        folder->onClick.Add([this, i] { OpenResolveData(i); });
        // The scene's caption is remembered because LoadResolveData overwrites the label with the
        // file name; UnloadResolveData puts it back.
        if (auto* label = folder->gameObject()->GetComponentInChildren<Engine::Text>(true))
            folderCaptions[static_cast<std::size_t>(i)] = label->text();
        // Hidden from the start. Loading and unloading change the button's label, colour and
        // interactability, not whether it is shown.
        folder->gameObject()->SetActive(false);
    }
    auto toggle = [this](const char* name, auto action) {
        Engine::Toggle* found = FindNamed<Engine::Toggle>(gameObject(), name);
        if (found) found->onValueChanged.Add([this, action](bool on) { (this->*action)(on); });
        return found;
    };
    // These handlers run on a change only; the state a toggle has at the start is not applied.
    toggle("TfsControl", &TFSPlaybackToolbar::SwitchCameraImage);
    toggle("TvmControl", &TFSPlaybackToolbar::SwitchTvmDisplay);
    toggle("AnnoControl", &TFSPlaybackToolbar::SwitchAnnotationDisplay);
    // Has no handler: it is read whenever a result is missing.
    LogToggle = FindNamed<Engine::Toggle>(gameObject(), "LogControl");
    TVMAlphaSlider = FindNamed<Engine::Slider>(gameObject(), "TVMAlpha");
    if (TVMAlphaSlider) TVMAlphaSlider->onValueChanged.Add([this](float value) { TVMAlpha(value); });
    // Display only: Update writes it from the player's time, and no handler seeks when it is
    // dragged. SeekTo is the way to jump.
    TFSSlider = FindNamed<Engine::Slider>(gameObject(), "TFSProgress");
    TfsProgressText = FindNamed<Engine::Text>(gameObject(), "TFSProgress");
}

void TFSPlaybackToolbar::SetUpMeshOverlay() {
    Engine::Camera* main = Engine::Camera::main();
    // `overlayMaterial` must be set before the tile loop below, because AddMeshTile does nothing
    // without it. When the asset is not found, a plain material with the mesh shader takes its
    // place.
    const auto loaded = EditorDelegate::LoadMaterialAtPath(TVMMaterial);
    overlayMaterial =
        loaded.OnSome() && loaded.Value() ? loaded.Value() : std::make_shared<Engine::Material>("Tessel/TVMMesh");
    if (loaded.OnNone()) Engine::Log::Warning("mesh overlay material {} not found; a plain one is used", TVMMaterial);
    for (MapScene::TileMeshHolder* holder : Engine::GameObject::FindObjectsOfType<MapScene::TileMeshHolder>(true)) {
        AddMeshTile(holder);
    }
    // Without a main camera the tiles keep their material copies, but opacity and hiding have no
    // effect, since only the handlers below apply them.
    if (main == nullptr) return;
    auto* events = main->gameObject()->AddComponent<CameraEventHandler>();
    cameraEvents = events;
    // Reads the fields at render time, so a slider or toggle change shows at the next render and
    // tiles added later are covered too. With `alpha` 0.85 the colour is (1, 1, 1, 0.85); when
    // hidden its last value is 0.
    preRenderHandle = events->PreRender.Add([this] {
        for (auto& material : tvmMaterial) material->SetColor({1, 1, 1, tvmHidden ? 0.0f : alpha});
    });
    // Without this the see-through colour would stay on the materials for whatever draws them
    // next.
    postRenderHandle = events->PostRender.Add([this] {
        for (auto& material : tvmMaterial) material->SetColor({1, 1, 1, 1});
    });
}

// The same copy goes to the tile, to its depth renderer and into `tvmMaterial`, so one colour
// change reaches both users. Duplicates are not detected: a second call for the same tile adds
// another copy and another depth renderer.
void TFSPlaybackToolbar::AddMeshTile(MapScene::TileMeshHolder* holder) {
    if (holder == nullptr || !overlayMaterial) return;
    auto copy = std::make_shared<Engine::Material>(*overlayMaterial);
    tvmMaterial.push_back(copy);
    holder->SetMaterial(copy);
    auto* depth = gameObject()->AddComponent<AR::DenseSpatialMapDepthRenderer>();
    depth->Shader = AR::DenseSpatialMapDepthRenderer::DepthShader;
    depth->MapMeshMaterial = copy;
    depth->RenderDepthCamera = Engine::Camera::main();
}

// Switches the two buttons only, never the player. Their visibility doubles as the playing state
// that TFSOpen and Update read back.
void TFSPlaybackToolbar::SetPlaying(bool playing) {
    if (TFSPlayButton) TFSPlayButton->gameObject()->SetActive(!playing);
    if (TFSPauseButton) TFSPauseButton->gameObject()->SetActive(playing);
}

// Pause shows at once, before the metadata has loaded; PreloadAndPlay brings Play back if that
// fails.
void TFSPlaybackToolbar::TFSResume() {
    if (!PlayerActive()) return;
    SetPlaying(true);
    StartCoroutine(PreloadAndPlay());
}

// A stream whose metadata cannot be loaded (a needed sidecar missing or unreadable) does not play:
// Play shows again and the overlay says why, as it does when the player cannot start.
Engine::Routine TFSPlaybackToolbar::PreloadAndPlay() {
    // Tells Update that a player which is not playing yet is expected; otherwise Update would show
    // Play again while the metadata loads.
    preloading = true;
    std::string failure;
    try {
        co_await framePlayer->PreLoadFrameMeta({});
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Cleared on success and failure alike, ahead of the early returns. If it stayed set, Update
    // would no longer notice the end of play.
    preloading = false;
    // Fetched anew because the player may have been destroyed while this routine was suspended.
    AR::FramePlayer* player = framePlayer.Get();
    if (player == nullptr) co_return;
    if (!failure.empty()) {
        ShowFailure(fmt::format("Cannot play {}: {}", player->StreamPath().string(), failure));
        TFSPause();
        co_return;
    }
    // PlayerActive looks at the object, not at the component, so the player can still be disabled
    // here.
    if (!player->enabled()) player->SetEnabled(true);
    if (!player->Play()) {
        TFSPause();
    } else {
        // Set again because the buttons may have been switched while the metadata was loading.
        SetPlaying(true);
    }
}

void TFSPlaybackToolbar::ShowFailure(const std::string& message) {
    Engine::Log::Error("{}", message);
    if (diagnostics) diagnostics->EnqueueMessage(message, FailureSeconds);
}

void TFSPlaybackToolbar::TFSPause() {
    if (!PlayerActive()) return;
    framePlayer->Pause();
    SetPlaying(false);
}

// Stop, unlike Pause, gives up the position. The result players restart along with the stream so
// that both begin together, and the tracker is reset so that nothing from the previous run carries
// over.
void TFSPlaybackToolbar::TFSRestart() {
    if (!PlayerActive()) return;
    framePlayer->Stop();
    TFSResume();
    for (auto& player : resolveDataPlayer) {
        if (player) player->Restart();
    }
    if (velaTracker) velaTracker->ResetTracker();
}

void TFSPlaybackToolbar::TFSOpen() {
    // Must be read before TFSPause, which hides the Pause button.
    const bool wasPlaying = TFSPauseButton && TFSPauseButton->gameObject()->activeSelf();
    TFSPause();
    const auto chosen = EditorDelegate::OpenFilePanel("Open tfs file", "", "tfs");
    // A cancelled panel yields none or an empty path; play then continues if it was running.
    if (chosen.OnSome() && !chosen.Value().empty() && framePlayer) {
        StartCoroutine(OpenRecording(chosen.Value(), wasPlaying));
        return;
    }
    if (wasPlaying) TFSResume();
}

// The chosen recording's metadata loads before anything changes: when it cannot be opened (no index,
// a needed sidecar missing or unreadable) the recording played before stays, with its result slots,
// and the overlay says why.
Engine::Routine TFSPlaybackToolbar::OpenRecording(std::string path, bool wasPlaying) {
    // Kept for the way back on failure. `path` is a by-value parameter, so this routine owns its
    // copy after TFSOpen has returned.
    const std::string previous = framePlayer->FilePath;
    std::error_code ignored;
    // Compared before FilePath is replaced. With an error code, equivalent() returns false when
    // the files cannot be compared, so a doubtful case counts as another recording and empties the
    // slots; choosing the same file again keeps them.
    const bool another = !std::filesystem::equivalent(path, framePlayer->StreamPath(), ignored);
    framePlayer->FilePath = path;
    std::string failure;
    try {
        co_await framePlayer->PreLoadFrameMeta({});
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // The player may have gone away during the load.
    if (!framePlayer) co_return;
    // A load that did not throw is not enough: the stream now open must be the chosen file. A
    // failed comparison also gives false and so counts as a failure.
    if (failure.empty() && !std::filesystem::equivalent(framePlayer->OpenStreamPath(), path, ignored))
        failure = "not a frame stream that can be read";
    if (!failure.empty()) {
        // Restoring the path is the whole rollback, since settings and slots are changed only
        // after this check.
        framePlayer->FilePath = previous;
        ShowFailure(fmt::format("Cannot open {}: {}", path, failure));
        if (wasPlaying) TFSResume();
        co_return;
    }
    // Only a recording that opened is remembered; OnDestroy writes it to disk.
    Config::Instance().tfsPath = path;
    if (another) {
        for (int i = 0; i < 2; ++i) UnloadResolveData(i);
    }
    // Raised after the slots are emptied, so a result set that a handler loads for the new
    // recording is kept.
    Opened.Raise(path);
    TFSRestart();
}

// White marks an empty slot, (0, Blue, 1) one that is loading and (Blue, 1, 0) one that is loaded.
// The index is not checked here; callers have done so. A button without a target graphic falls
// back to the Graphic on its own object.
void TFSPlaybackToolbar::ColourFolderButton(int index, float r, float g, float b) {
    Engine::Button* button = ResolveDataFolder[static_cast<std::size_t>(index)].Get();
    if (button == nullptr) return;
    Engine::Graphic* graphic = button->targetGraphic.Get();
    if (graphic == nullptr) graphic = button->gameObject()->GetComponent<Engine::Graphic>();
    if (graphic != nullptr) graphic->color = {r, g, b, LowAlpha};
}

// Accepts two kinds of JSON, tried in turn: a result-list configuration, then a single saved
// record. Without a tracker nothing opens.
void TFSPlaybackToolbar::OpenResolveData(int index) {
    if (index < 0 || index > 1 || !velaTracker) return;
    const auto chosen = EditorDelegate::OpenFilePanel("Resolve Data (List) file", "", "json");
    if (chosen.OnNone() || chosen.Value().empty()) {
        ColourFolderButton(index, 1, 1, 1);
        return;
    }
    const std::filesystem::path file = chosen.Value();
    const auto text = Engine::ReadFile(file);
    std::optional<ResolveDataPlayer::Config> config;
    if (text) {
        try {
            // An exception here only means that the text is no configuration; the record format is
            // tried next.
            config = ResolveDataPlayer::Config::FromText(*text);
        } catch (const std::exception&) {}
        // Text that parses but names no folder is treated like text that does not parse.
        if (!config || config->folders.empty()) {
            config.reset();
            try {
                const auto record = Data::FromRecordJson<Data::ResolveData>(*text);
                // Both fields must be present, which keeps unrelated JSON from being taken for a
                // record. For "/data/run1/a.json" the folder played is "/data/run1" and the button
                // is labelled "a".
                if (record.application && record.frameInput) {
                    config = ResolveDataPlayer::Config{};
                    config->folders = {file.parent_path().string()};
                    config->stabilizer = true;
                }
            } catch (const std::exception&) {}
        }
    }
    if (!config || config->folders.empty()) {
        ColourFolderButton(index, 1, 1, 1);
        return;
    }
    LoadResolveData(index, *config, file.stem().string());
}

// Does nothing for an empty slot, so it can be called for both slots without checking.
void TFSPlaybackToolbar::UnloadResolveData(int index) {
    if (index < 0 || index > 1) return;
    auto& slot = resolveDataPlayer[static_cast<std::size_t>(index)];
    if (!slot) return;
    slot->Stop();
    // The move leaves the slot null, which is how a load still under way learns in its callback
    // that it was unloaded.
    unloadedPlayers.push_back(std::move(slot));
    if (Engine::Button* button = ResolveDataFolder[static_cast<std::size_t>(index)].Get()) {
        if (auto* label = button->gameObject()->GetComponentInChildren<Engine::Text>(true))
            label->SetText(folderCaptions[static_cast<std::size_t>(index)]);
        // Needed here because the ready callback, which normally enables the button, returns early
        // for an unloaded player.
        button->SetInteractable(true);
    }
    ColourFolderButton(index, 1, 1, 1);
}

void TFSPlaybackToolbar::LoadResolveData(int index, const ResolveDataPlayer::Config& config, const std::string& name) {
    if (index < 0 || index > 1 || !velaTracker) return;
    auto& slot = resolveDataPlayer[static_cast<std::size_t>(index)];
    // A slot still loading keeps its player: the loading routine runs on this toolbar and refers to it.
    if (slot && !slot->loaded()) return;
    // The button stays disabled until the ready callback runs, so no second file can be chosen
    // with it during a load.
    if (Engine::Button* button = ResolveDataFolder[static_cast<std::size_t>(index)].Get()) {
        if (auto* label = button->gameObject()->GetComponentInChildren<Engine::Text>(true)) {
            label->SetText(ShortFolderLabel(name));
        }
        button->SetInteractable(false);
    }
    ColourFolderButton(index, 0, Blue, 1);
    slot = std::make_unique<ResolveDataPlayer>();
    // Used for comparison only, never dereferenced. An unloaded player is kept in
    // `unloadedPlayers`, so its address cannot be reused by a newer one and mistaken for it.
    const ResolveDataPlayer* started = slot.get();
    slot->Start(
        session.Get(), config, this,
        [this, index, started] {
            if (resolveDataPlayer[static_cast<std::size_t>(index)].get() != started) return;  // unloaded meanwhile
            ColourFolderButton(index, Blue, 1, 0);
            if (Engine::Button* button = ResolveDataFolder[static_cast<std::size_t>(index)].Get())
                button->SetInteractable(true);
        },
        [this](double timestamp, const Data::ResolveData* record) {
            // A null record means that no saved result belongs to this timestamp; it is logged on
            // request and raises nothing.
            if (record == nullptr) {
                if (LogToggle && LogToggle->isOn()) Engine::Log::Warning("no data {}", timestamp);
                return;
            }
            ResolveUpdate.Raise(*record);
        });
}

// Updates the setting in memory only; the file is written in OnDestroy, not at each slider step.
void TFSPlaybackToolbar::TVMAlpha(float value) {
    alpha = value;
    Config::Instance().tvmAlpha = value;
}

void TFSPlaybackToolbar::SwitchTvmDisplay(bool on) { tvmHidden = !on; }

void TFSPlaybackToolbar::SwitchCameraImage(bool on) {
    if (!session) return;
    if (auto* renderer = session->gameObject()->GetComponentInChildren<AR::CameraImageRenderer>(true))
        renderer->SetEnabled(on);
}

// Inactive nodes have to be included, or annotations switched off could not be switched on again.
// Nodes added later are not affected.
void TFSPlaybackToolbar::SwitchAnnotationDisplay(bool on) {
    if (!velaTracker) return;
    MapScene::BlockHolder* holder = velaTracker->MapHolder();
    MapScene::BlockRootController* root = holder ? holder->BlockRoot() : nullptr;
    if (root == nullptr) return;
    for (MapScene::AnnotationNode* node : root->gameObject()->GetComponentsInChildren<MapScene::AnnotationNode>(true)) {
        node->gameObject()->SetActive(on);
    }
}

void TFSPlaybackToolbar::SeekTo(float seconds) {
    if (PlayerActive()) framePlayer->Seek(seconds);
}

// N frames have N - 1 gaps, hence the minimum of two frames. With a length of 10 s and 301 frames
// a step is 10 / 300 = 0.033 s, so -2 moves back about 0.067 s. This is the average spacing, not
// the recorded one.
void TFSPlaybackToolbar::StepFrames(int frames) {
    if (!PlayerActive() || !framePlayer->IsOpen() || framePlayer->FrameCount() < 2) return;
    TFSPause();
    const float perFrame = framePlayer->Length() / static_cast<float>(framePlayer->FrameCount() - 1);
    framePlayer->Seek(framePlayer->Time() + perFrame * static_cast<float>(frames));
}

void TFSPlaybackToolbar::OnFrameChange(const AR::OutputFrame& frame) {
    if (!frame) return;
    AR::InputFrame input = frame.inputFrame();
    if (!input) return;
    // The shared pointer is taken before Release, so the frame data stays alive for the result
    // players.
    const std::shared_ptr<const AR::InputFrameData> played = input.shared();
    input.Release();
    for (auto& player : resolveDataPlayer) {
        if (player && player->loaded()) player->Deliver(played);
    }
}

void TFSPlaybackToolbar::CheckAspect(const AR::OutputFrame& frame) {
    if (!frame) return;
    AR::InputFrame input = frame.inputFrame();
    if (!input) return;
    // Guards the division by the screen height below.
    if (input.hasCameraParameters() && Engine::Screen::height() > 0) {
        AR::CameraParameters parameters = input.cameraParameters();
        const glm::ivec2 size = parameters.size();
        const AR::ARAssembly* assembly = session ? session->Assembly() : nullptr;
        const int orientation = parameters.imageOrientation(assembly ? assembly->Display.Rotation() : 0);
        parameters.Release();
        if (size.y > 0) {
            float c = static_cast<float>(size.x) / static_cast<float>(size.y);
            // A quarter turn swaps the sides: a 1920x1080 image at 90 degrees has c = 0.5625
            // instead of 1.778. On a 1920x1080 screen r is then 0.316, below 0.667, and the
            // warning appears.
            if (orientation == 90 || orientation == 270) c = 1.0f / c;
            const float screen =
                static_cast<float>(Engine::Screen::width()) / static_cast<float>(Engine::Screen::height());
            const float r = c / screen;
            // Exact comparison is enough: the same sizes give the same float, so the warning comes
            // once per change and not at every frame.
            if (r != preAspect) {
                if (r > 1.5f || r < 0.667f) {
                    Engine::Log::Warning(
                        "aspect ratio not match (screen={} device={}), you are losing too much of view", screen, c);
                }
                preAspect = r;
            }
        }
    }
    input.Release();
}

void TFSPlaybackToolbar::Update() {
    if (!isReady) return;
    if (Engine::Input::GetKeyDown(Engine::KeyCode::Space) && PlayerActive()) {
        // The visible button decides between play and pause, so Space does what a click would do.
        if (TFSPlayButton && TFSPlayButton->gameObject()->activeSelf()) {
            TFSResume();
        } else {
            TFSPause();
        }
    }
    if (PlayerActive()) {
        // Played to the end (or stopped by a failure), the player is paused: Play shows again.
        if (!preloading && !framePlayer->IsPlaying() && TFSPauseButton && TFSPauseButton->gameObject()->activeSelf())
            SetPlaying(false);
        const float length = framePlayer->Length();
        const float time = framePlayer->Time();
        if (TFSSlider) {
            // The maximum goes first, so that the time is not measured against the previous
            // recording's length.
            TFSSlider->SetMaxValue(length);
            TFSSlider->SetValueWithoutNotify(time);
        }
        if (TfsProgressText) TfsProgressText->SetText(PlaybackProgressText(time, length));
    }
    if (Engine::Input::GetMouseButtonUp(1)) {
        Engine::EventSystem* events = Engine::EventSystem::current();
        // Only the canvas component is switched. The object stays active, so Update keeps running
        // and the next right click can show it again. Without an event system the pointer counts
        // as outside the interface.
        if ((events == nullptr || !events->IsPointerOverGameObject()) && canvas) canvas->SetEnabled(!canvas->enabled());
    }
}

void TFSPlaybackToolbar::OnDestroy() {
    // Handlers are removed before the ready check, since they capture `this` and must not outlive
    // the toolbar.
    if (session) {
        if (frameChangeHandle) session->FrameChange.Remove(frameChangeHandle);
        if (frameUpdateHandle) session->FrameUpdate.Remove(frameUpdateHandle);
    }
    // Null when there was no main camera at the start or its component is already gone.
    if (auto* events = dynamic_cast<CameraEventHandler*>(cameraEvents.Get())) {
        events->PreRender.Remove(preRenderHandle);
        events->PostRender.Remove(postRenderHandle);
    }
    if (!isReady) return;
    // A failed save is logged, not passed on, so that the result players below are still stopped.
    try {
        Config::Instance().Save();
    } catch (const std::exception& error) {
        Engine::Log::Error("Cannot save the settings: {}", error.what());
    }
    tvmMaterial.clear();
    for (auto& player : resolveDataPlayer) {
        if (player) player->Stop();
    }
    // Unloaded players are stopped again here, as their loading may not have ended yet.
    for (auto& player : unloadedPlayers) player->Stop();
}

}  // namespace Tessel::Vela::Validation
