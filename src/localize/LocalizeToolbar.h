// LocalizeToolbar: the on-screen test bench for cloud localization. It sits on a small canvas next to
// an AR session whose Vela tracker sends camera frames to the localization service. For every answer
// it builds a result record (Data::ResolveData), shows the device pose relative to the map and the
// record's text, colours a status indicator by the outcome and its age, and, while "SaveToggle" is
// on, saves the record: the JSON at once on the main thread, the picture of the sent frame (turned
// upright by the frame's rotation) drawn through a render target over the next frames and then
// encoded as PNG and written on the toolbar's ThreadWorker, so the frame loop never waits for a file.
//
//   GameObject* canvas = LocalizeToolbarTemplate.Instantiate();   // the controls, named as below
//   auto* toolbar = canvas->AddComponent<LocalizeToolbar>();
//   toolbar->Setup(session);                                      // before the toolbar starts
//
// Controls, found by object name among the toolbar's children (inactive ones included) when it
// starts: toggles "ResolveToggle" (on: localization paused), "Status" (show the text panels),
// "StabilizerToggle" (the tracker's pose stabilizer), "SaveToggle", "RecordToggle" (record a frame
// stream while localizing, through the scene's FrameStreamRecordControl); texts "StatusLB" and
// "StatusRB" (their parents are shown and hidden as panels); the image "StatusIndicator". A missing
// control is skipped (logged once at start), never dereferenced.
//
// Messages of a save: "[DONE] write <name>.json" once the record is written, then "[DONE] write
// <name>" or "[FAIL] write <name>" (an error) when the worker has written the picture or failed to.
// A failed record write leaves no message and no picture; the error goes back to the tracker's
// event, which logs it.
//
// Life: not set up -> ready (Setup found the session and its tracker) -> running (started). A toolbar
// that starts without a successful Setup only logs the not-set-up warning and makes "ResolveToggle"
// and "Status" repeat it. At teardown the worker finishes the pictures already handed to it; when
// ready, the settings are saved.
//
// Ownership: a component of the toolbar's canvas object; owns its worker and camera-image material;
// the session, tracker and controls are weak references. Thread affinity: main thread, except the
// picture writes on the worker, which share only two truth values with the routine that waits.
#pragma once

#include "ar/display/CameraImageMaterial.h"
#include "ar/frames/Pose.h"
#include "base/ThreadWorker.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Ref.h"
#include "localize/data/ResolveData.h"
#include "primitives/OpticPackage.h"
#include "primitives/Optional.h"
#include "service/NetworkSettings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Tessel::Engine {
class GameObject;
class Image;
class RenderTexture;
class Texture2D;
class Text;
class Toggle;
}  // namespace Tessel::Engine

namespace Tessel::AR {
class ARSession;
class DiagnosticsController;
class Image;
class VelaTrackerFrameFilter;
class VelaTrackerLocalizationResponse;
struct VelaTrackerLocalizationUpdate;
}  // namespace Tessel::AR

namespace Tessel::MapScene {
class BlockController;
}

namespace Tessel::Vela::Validation {

class FrameStreamRecordControl;
class ResolveUpdateSource;

class LocalizeToolbar : public Engine::Component {
public:
    static constexpr const char* TypeName = "Tessel.Vela.Validation.LocalizeToolbar";
    // The SDK plugin version this toolbar was built with and the least it works with.
    static constexpr const char* OpticPluginVersion = OpticPackage::Version;
    static constexpr const char* MinOpticPluginVersion = OpticPackage::LeastVersion;

    struct Message {
        std::string Text;
        bool IsError = false;
        bool IsWarning = false;
    };

    // A record written by SaveResult: its JSON file, and the picture file the worker writes next.
    struct SavedRecord {
        std::filesystem::path record;
        std::filesystem::path picture;
    };

    // Editor-only setting: replaces the server address of a service taken from a studio tool.
    std::string ServerAddress;
    // Editor-only: the templates a studio scene's annotations get (StudioSetup.h, AddAnnotationAccessories).
    Engine::Prefab AxisTemplate, NamePanelTemplate;
    // The error of the studio setup when no studio tool can be used and the toolbar made its session.
    static constexpr const char* StudioToolTypeName = "Tessel.Vela.Studio.StudioTool";
    static constexpr double StudioToolMissingSeconds = 100.0;
    // The localization service domain whose addresses the record text shortens: the network
    // settings' one, set by whoever makes the toolbar (the build's value until then).
    std::string LocalizationDomain = Service::NetworkSettings::Defaults().localizationDomain;
    // Where results go. Empty (the default): persistent data folder + "/VelaStudio/ResolveData/" + the
    // local time of the start as "yyyy-MM-dd_HH-mm-ss". Read once, when the toolbar starts.
    std::filesystem::path ResultsFolder;

    // Raised when a record's JSON was written (the picture follows on the worker).
    Engine::Event<const SavedRecord&> RecordSaved;
    // Raised when the worker has written a picture (true) or failed to (false).
    Engine::Event<const std::filesystem::path&, bool> PictureSaved;

    // Wires the toolbar to a session; throws std::logic_error "LocalizeToolbar disabled: ARSession or
    // VelaTracker not found" (after deactivating the toolbar's object) when either is missing.
    void Setup(AR::ARSession* session);
    bool ready() const { return isReady; }

    // The SDK version guard; throws std::logic_error "package version not match" when the plugin is
    // older than MinOpticPluginVersion (never with this build's versions).
    static void CheckVersion();
    // The same check for a plugin of `pluginVersion`: when it is below MinOpticPluginVersion, logs
    // "Version Not Match", shows the editor's dialog "Version Not Match" ("require Tessel Optic Plugin
    // >= 4.7.0+3251", "OK"; only in the editor) and throws std::logic_error("package version not match").
    static void CheckVersion(std::string_view pluginVersion);

    // Pauses (true) or resumes (false) localization; recording follows (see the header comment).
    void Resolve(bool off);
    // Switches the tracker's pose stabilizer.
    void PoseStabilizer(bool on);
    void ShowMessage(bool on) { showMessage = on; }

    // Saves a record and the picture of its frame; the image is consumed before this returns.
    void SaveResult(const AR::Image& image, Data::ResolveData& data);

    // The record shown now: the last live answer or the last replayed record; empty until the first.
    const Tessel::Optional<Data::ResolveData>& ResolveData() const { return current; }
    void SetResolveData(const Data::ResolveData& data) { current = data; }
    // Nothing shown until the next answer (another recording was opened).
    void ClearResolveData() { current = {}; }
    const Tessel::Optional<Message>& CurrentMessage() const { return message; }
    // The folder of this toolbar's results (fixed at start).
    const std::filesystem::path& DataRootPath() const { return dataRootPath; }
    // Pictures drawn or queued but not yet written.
    int PendingPictures() const { return pendingPictures; }
    MapScene::BlockController* RecentBlock() const;

    // Per-frame work, public for benchmarks: the panels, the text and the indicator colour.
    void RefreshDisplay();

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct PictureWrite;

    void BindControls();
    void StudioSetup();
    void MirrorStudioBlocks();
    void SetPoseType(bool localization, bool stabilization);
    void OnRecentBlock(const AR::VelaTrackerLocalizationUpdate& update);
    void OnResult(const AR::VelaTrackerLocalizationResponse& response);
    void SavePng(const AR::Image& image, int rotation, const std::filesystem::path& path,
                 std::function<void(bool)> callback);
    Engine::Routine FinishPng(std::shared_ptr<Engine::RenderTexture> target, std::filesystem::path path,
                              std::function<void(bool)> callback);
    std::shared_ptr<PictureWrite> QueuePictureWrite(std::shared_ptr<Engine::Texture2D> picture,
                                                    const std::filesystem::path& path);
    void AppendPoseLines(std::string& text) const;

    Engine::Ref<AR::ARSession> session;
    Engine::Ref<AR::DiagnosticsController> diagnostics;
    Engine::Ref<AR::VelaTrackerFrameFilter> velaTracker;
    Engine::Ref<FrameStreamRecordControl> tfsRecordToolbar;
    Engine::Ref<ResolveUpdateSource> playbackToolbar;
    Engine::Ref<MapScene::BlockController> recentBlock;

    Engine::Ref<Engine::Text> Text;
    Engine::Ref<Engine::GameObject> TextPanel;
    Engine::Ref<Engine::Text> TextExtra;
    Engine::Ref<Engine::GameObject> TextExtraPanel;
    Engine::Ref<Engine::Image> StatusImage;
    Engine::Ref<Engine::Toggle> SaveToggle;
    Engine::Ref<Engine::Toggle> PoseStabilizerToggle;
    Engine::Ref<Engine::Toggle> ResolveToggle;
    Engine::Ref<Engine::Toggle> SaveTfsToggle;
    Engine::Ref<Engine::Toggle> StatusToggle;

    Tessel::Optional<Data::ResolveData> current;
    Tessel::Optional<Message> message;
    bool showMessage = true;
    bool sessionBuiltHere = false;  // the standalone start made the session
    Engine::Ref<Engine::Component> studioTool;
    Engine::EventHandle studioFrameHandle;
    bool isRecordingTfs = false;
    bool isReady = false;
    bool started = false;
    std::filesystem::path dataRootPath;
    std::unique_ptr<AR::CameraImageMaterial> imageMaterial;
    std::unique_ptr<AR::ThreadWorker> worker;
    int pendingPictures = 0;
    std::string textBuffer;
    Engine::EventHandle blockHandle;
    Engine::EventHandle resultHandle;
    Engine::EventHandle stateHandle;
    Engine::EventHandle replayHandle;
};

}  // namespace Tessel::Vela::Validation
