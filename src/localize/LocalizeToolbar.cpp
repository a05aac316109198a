#include "localize/LocalizeToolbar.h"

#include "ar/frames/Image.h"
#include "ar/frames/OutputFrame.h"
#include "ar/session/ARSession.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "base/AtomicFile.h"
#include "base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "localize/Config.h"
#include "localize/FrameStreamRecordControl.h"
#include "localize/LocalizeToolbarDisplay.h"
#include "localize/ResolveDataFromResponse.h"
#include "localize/ResolveUpdateSource.h"
#include "localize/StudioSetup.h"
#include "localize/ToolbarSetUp.h"
#include "localize/UtilSession.h"
#include "localize/studio/StudioTool.h"
#include "mapscene/BlockController.h"
#include "mapscene/BlockHolder.h"
#include "primitives/EditorDelegate.h"
#include "service/versions/VersionTable.h"

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace Tessel::Vela::Validation {

namespace {

constexpr double CustomSessionWarningSeconds = 5.0;

// Scale is left out, so poses derived from this stay in world units even under a scaled object.
AR::Pose WorldPose(const Engine::Transform& transform) { return {transform.position(), transform.rotation()}; }

// The control named `name` among the children of `root`, inactive ones included.
template <typename T> T* FindControl(Engine::GameObject* root, const char* name) {
    // A missing object and an object without a T both give null after a warning, so callers test
    // the control before using it.
    Engine::GameObject* object = root->FindChild(name, true);
    T* control = object ? object->GetComponent<T>() : nullptr;
    if (!control) Engine::Log::Warning("{}: no control \"{}\" in the toolbar", LocalizeToolbar::TypeName, name);
    return control;
}

void SetActive(Engine::GameObject* object, bool active) {
    // RefreshDisplay calls this each frame; comparing first avoids activating an object that is
    // already in the wanted state.
    if (object && object->activeSelf() != active) object->SetActive(active);
}

// Measured on the local wall clock: negative for a time still ahead of it, and it jumps when the
// clock is set.
double SecondsSince(Data::LocalTime time) { return std::chrono::duration<double>(Data::LocalNow() - time).count(); }

}  // namespace

// What the worker and the waiting routine share: set by the worker, read by the main thread only
// after `finished`.
struct LocalizeToolbar::PictureWrite {
    std::atomic<bool> success{false};
    std::atomic<bool> finished{false};
};

void LocalizeToolbar::CheckVersion() { CheckVersion(OpticPluginVersion); }

void LocalizeToolbar::CheckVersion(std::string_view pluginVersion) {
    const Service::VersionNumber built = Service::VersionTable::ParsePackageVersion(std::string(pluginVersion));
    const Service::VersionNumber least = Service::VersionTable::ParsePackageVersion(MinOpticPluginVersion);
    if (built < least) {
        const std::string requirement = std::string("require Tessel Optic Plugin >= ") + MinOpticPluginVersion;
        Engine::Log::Error("Version Not Match: {}", requirement);
        // The editor says so in a dialog; a device has none to show.
        if (Engine::Application::isEditor()) EditorDelegate::DisplayDialog("Version Not Match", requirement, "OK", "");
        throw std::logic_error("package version not match");
    }
}

void LocalizeToolbar::Setup(AR::ARSession* value) {
    isReady = false;
    CheckVersion();
    Util::SetUpToolbar(*this, value, {session, diagnostics, isReady}, velaTracker,
                       "LocalizeToolbar disabled: ARSession or VelaTracker not found");
}

void LocalizeToolbar::Start() {
    if (Engine::Application::isEditor() && !isReady) {
        sessionBuiltHere = Util::StartStandalone(TypeName, CustomSessionWarningSeconds, [this](AR::ARSession* s) {
                               Setup(s);
                           }).builtHere;
    }
    if (!isReady) {
        Util::LogNotSetUp(TypeName);
        for (const char* name : {"ResolveToggle", "Status"}) {
            if (auto* toggle = FindControl<Engine::Toggle>(gameObject(), name)) {
                toggle->onValueChanged.Add([this](bool) { Util::RepeatNotSetUpWarning(diagnostics.Get(), TypeName); });
            }
        }
        return;
    }
    started = true;
    BindControls();

    Engine::EventSystem::EnsureOne();

    velaTracker->SetResultPoseType({.EnableLocalization = false, .EnableStabilization = true});
    blockHandle =
        velaTracker->LocalizationUpdate.Add([this](const AR::VelaTrackerLocalizationUpdate& u) { OnRecentBlock(u); });
    resultHandle =
        velaTracker->LocalizationUpdateRaw.Add([this](const AR::VelaTrackerLocalizationResponse& r) { OnResult(r); });

    dataRootPath = ResultsFolder.empty() ? Engine::Application::persistentDataPath() / "VelaStudio" / "ResolveData" /
                                               Data::FormatFileStamp(Data::LocalNow()).substr(0, 19)
                                         : ResultsFolder;

    if (PoseStabilizerToggle) PoseStabilizerToggle->SetIsOn(true);
    imageMaterial = std::make_unique<AR::CameraImageMaterial>();

    const auto keepOneFrame = [this] {
        if (AR::ARAssembly* assembly = session ? session->Assembly() : nullptr) assembly->ExtraBufferCapacity = 1;
    };
    if (session->State() >= AR::SessionState::Ready) keepOneFrame();
    stateHandle = session->StateChanged.Add([keepOneFrame](AR::SessionState state) {
        if (state == AR::SessionState::Ready) keepOneFrame();
    });

    worker = std::make_unique<AR::ThreadWorker>();

    tfsRecordToolbar = Engine::GameObject::FindObjectOfType<FrameStreamRecordControl>(true);
    if (!tfsRecordToolbar && SaveTfsToggle) {
        SaveTfsToggle->SetIsOnWithoutNotify(false);
        SaveTfsToggle->SetInteractable(false);
    }
    playbackToolbar = Engine::GameObject::FindObjectOfType<ResolveUpdateSource>(true);
    if (playbackToolbar) {
        replayHandle = playbackToolbar->ResolveUpdate.Add([this](const Data::ResolveData& data) { current = data; });
    }
    if (Engine::Application::isEditor()) StudioSetup();
}

// Inside the editor the toolbar takes its service and map from the studio tool of the open scenes.
void LocalizeToolbar::StudioSetup() {
    Studio::StudioTool* tool = FindUsableStudioTool();
    if (tool == nullptr) {
        if (!sessionBuiltHere) return;
        const std::string error = fmt::format("{} disabled: Usable {} not found", TypeName, StudioToolTypeName);
        Engine::Log::Error("{}", error);
        if (diagnostics) diagnostics->EnqueueMessage(error, StudioToolMissingSeconds);
        gameObject()->SetActive(false);
        return;
    }
    studioTool = tool;
    const std::string& toolName = tool->gameObject()->name();
    const auto* blocks = tool->gameObject()->GetComponent<Studio::BlockUserSpace>();
    if (blocks && blocks->Root) {
        Engine::Log::Info("setup {} using {}, use blocks from {}", TypeName, toolName, blocks->Root->name());
        AddAnnotationAccessories(*blocks->Root.Get(), AxisTemplate, NamePanelTemplate);
    } else {
        Engine::Log::Info("setup {} using {}, blocks not found", TypeName, toolName);
    }
    const Service::CLSInfo& cls = tool->gameObject()->GetComponent<Studio::ServiceSpace>()->CLS.Value();
    velaTracker->SetUseGlobalServiceConfig(false);
    velaTracker->SetServiceConfig({ServerAddress.empty() ? cls.ServerAddress : ServerAddress, cls.Access.APIKey,
                                   cls.Access.APISecret, cls.AppID});
    velaTracker->SetEnabled(true);
    studioFrameHandle = session->FrameUpdate.Add([this](const AR::OutputFrame&) { MirrorStudioBlocks(); });
    SetPoseType(velaTracker->ResultPoseType().EnableLocalization,
                PoseStabilizerToggle ? PoseStabilizerToggle->isOn() : true);
    velaTracker->SetRequestMessage(Config::Instance().eToggle
                                       ? Tessel::Optional<std::string>::CreateSome(R"({"tprofile":"1"})")
                                       : Tessel::Optional<std::string>::CreateNone());
}

// Every session frame: the studio's block root follows the tracker's (world pose), and each block of
// the map holder follows the studio's block that stands for it (local pose).
void LocalizeToolbar::MirrorStudioBlocks() {
    auto* tool = studioTool.Get();
    const auto* space = tool ? tool->gameObject()->GetComponent<Studio::BlockUserSpace>() : nullptr;
    MapScene::BlockHolder* holder = velaTracker ? velaTracker->MapHolder() : nullptr;
    if (space == nullptr || !space->Root || holder == nullptr) return;
    SyncTransform(*holder->BlockRoot()->transform(), *space->Root->transform(), false);
    for (Engine::GameObject* child : space->Root->children()) {
        const auto* block = child->GetComponent<Studio::Block>();
        if (block && block->Controller) SyncTransform(*child->transform(), *block->Controller->transform(), true);
    }
}

void LocalizeToolbar::BindControls() {
    Engine::GameObject* root = gameObject();
    ResolveToggle = FindControl<Engine::Toggle>(root, "ResolveToggle");
    StatusToggle = FindControl<Engine::Toggle>(root, "Status");
    PoseStabilizerToggle = FindControl<Engine::Toggle>(root, "StabilizerToggle");
    SaveToggle = FindControl<Engine::Toggle>(root, "SaveToggle");
    SaveTfsToggle = FindControl<Engine::Toggle>(root, "RecordToggle");
    Text = FindControl<Engine::Text>(root, "StatusLB");
    TextExtra = FindControl<Engine::Text>(root, "StatusRB");
    StatusImage = FindControl<Engine::Image>(root, "StatusIndicator");
    // The panels are the parents of the text objects, so hiding a panel hides everything else
    // under that parent as well.
    TextPanel = Text ? Text->gameObject()->parent() : nullptr;
    TextExtraPanel = TextExtra ? TextExtra->gameObject()->parent() : nullptr;

    // The toggle's value arrives as `off`: switching the toggle on stops localization, switching
    // it off starts it.
    if (ResolveToggle) ResolveToggle->onValueChanged.Add([this](bool value) { Resolve(value); });
    if (StatusToggle) StatusToggle->onValueChanged.Add([this](bool value) { showMessage = value; });
    if (PoseStabilizerToggle) PoseStabilizerToggle->onValueChanged.Add([this](bool value) { PoseStabilizer(value); });
}

void LocalizeToolbar::SetPoseType(bool localization, bool stabilization) {
    // Both flags are set together, so a caller that changes one has to pass the current value of
    // the other.
    velaTracker->SetResultPoseType({.EnableLocalization = localization, .EnableStabilization = stabilization});
}

// The parameter is inverted. Resolve(false) enables localization and, with the record toggle on,
// starts a recording; Resolve(true) disables localization and ends that recording.
void LocalizeToolbar::Resolve(bool off) {
    if (!velaTracker) return;
    // A disabled tracker keeps its pose type, while the recording steps below still run.
    if (velaTracker->enabled()) SetPoseType(!off, velaTracker->ResultPoseType().EnableStabilization);
    if (!tfsRecordToolbar) return;
    // isRecordingTfs marks a recording started here, so one started by other means is left
    // running.
    if (off && isRecordingTfs) {
        tfsRecordToolbar->Record(false);
        isRecordingTfs = false;
    } else if (!off && SaveTfsToggle && SaveTfsToggle->isOn()) {
        tfsRecordToolbar->Record(true);
        isRecordingTfs = true;
    }
}

void LocalizeToolbar::PoseStabilizer(bool on) {
    if (velaTracker) SetPoseType(velaTracker->ResultPoseType().EnableLocalization, on);
}

MapScene::BlockController* LocalizeToolbar::RecentBlock() const { return recentBlock.Get(); }

void LocalizeToolbar::OnRecentBlock(const AR::VelaTrackerLocalizationUpdate& update) {
    // An update with no block or with several does not point to a single one, so the earlier
    // recent block stays.
    if (update.Blocks.size() == 1) recentBlock = update.Blocks.front();
}

// Turns one tracker answer into the displayed record, derives the message flags from its status
// and, with the save toggle on, writes it to disk. It runs inside the tracker's event.
void LocalizeToolbar::OnResult(const AR::VelaTrackerLocalizationResponse& response) {
    Data::ResolveData data = ResolveDataFromResponse(response);
    const AR::ARAssembly* assembly = session ? session->Assembly() : nullptr;
    data.device = Data::Device(assembly ? assembly->FrameSourceName() : std::string("-"));
    data.request = Data::RequestInfo::FromServiceConfig(velaTracker->ServiceConfig());
    current = data;

    using AR::VelaTrackerLocalizationStatus;
    // The status in the decoded response comes first; the tracker's own status is used when the
    // record has no response.
    const VelaTrackerLocalizationStatus status = data.response ? data.response->status : response.status();
    // NotFound is an ordinary answer and sets neither flag; WakingUp sets IsWarning; any status
    // besides these and Found sets IsError. The text stays empty because the flags alone choose
    // the colour.
    message = Message{.Text = {},
                      .IsError = status != VelaTrackerLocalizationStatus::Found &&
                                 status != VelaTrackerLocalizationStatus::NotFound &&
                                 status != VelaTrackerLocalizationStatus::WakingUp,
                      .IsWarning = status == VelaTrackerLocalizationStatus::WakingUp};

    if (!SaveToggle || !SaveToggle->isOn()) return;
    AR::InputFrame frame = response.inputFrame();
    // A frame without an image gives an empty Image: the JSON record is still written, and SavePng
    // then reports the picture as failed.
    AR::Image image = frame.isLive() && frame.hasImage() ? frame.image() : AR::Image();
    // A record that cannot be written is logged here rather than thrown into the tracker's event,
    // which would keep the map from being placed for this answer.
    try {
        // Passes the record held in current rather than the local copy, so a change made to it
        // while saving also reaches the display.
        SaveResult(image, current.Value());
    } catch (const std::exception& error) {
        Engine::Log::Error("{}: cannot save the result: {}", TypeName, error.what());
    }
    // SavePng has already issued its draw from the image, so nothing later needs it. Standing
    // after the catch, the releases also happen when saving threw.
    if (image.isLive()) image.Release();
    if (frame.isLive()) frame.Release();
}

// Writes the JSON record first and then starts the picture, so an exception from Save means that
// neither event is raised and no picture is begun.
void LocalizeToolbar::SaveResult(const AR::Image& image, Data::ResolveData& data) {
    const std::filesystem::path record = data.Save(dataRootPath);
    const std::string name = data.Name().value_or(std::string());
    message = Message{.Text = "[DONE] write " + name + ".json"};
    // A record without a rotation counts as 0.
    const int rotation = data.frameInput && data.frameInput->rotation.OnSome() ? data.frameInput->rotation.Value() : 0;
    const std::filesystem::path picture = dataRootPath / name;
    // Raised before the picture exists; a listener that wants to open it has to wait for
    // PictureSaved with success.
    RecordSaved.Raise(SavedRecord{record, picture});
    SavePng(image, rotation, picture, [this, name, picture](bool success) {
        // Runs some frames later when the picture was queued, so it replaces whatever message is
        // shown by then, even that of a newer answer.
        message = Message{.Text = std::string(success ? "[DONE]" : "[FAIL]") + " write " + name, .IsError = !success};
        PictureSaved.Raise(picture, success);
    });
}

// Draws the camera image, turned upright by the given rotation, into a render texture and leaves
// the rest to FinishPng. Without a usable image the callback runs with false before this returns;
// otherwise FinishPng calls it.
void LocalizeToolbar::SavePng(const AR::Image& image, int rotation, const std::filesystem::path& path,
                              std::function<void(bool)> callback) {
    Engine::Material* material = image.isLive() && imageMaterial ? imageMaterial->UpdateByImage(image) : nullptr;
    if (!material) {
        Engine::Log::Error("{}: the frame of {} has no picture", TypeName, path.filename().string());
        callback(false);
        return;
    }
    const glm::ivec2 size = RotatedPictureSize(image.width(), image.height(), rotation);
    material->SetMatrix("_DisplayTransform", DisplayTransformForRotation(rotation));
    auto target = std::make_shared<Engine::RenderTexture>(size.x, size.y, 0);
    // The draw must be issued here, while the image is live, because OnResult releases it as soon
    // as this call returns.
    Engine::Graphics::DrawMaterial(target.get(), *material);
    // Counts pictures on their way; FinishPng takes this one off again when its write has ended.
    ++pendingPictures;
    StartCoroutine(FinishPng(std::move(target), path, std::move(callback)));
}

// The parameters are taken by value because the routine outlives the SavePng call; references
// would dangle after the first wait.
Engine::Routine LocalizeToolbar::FinishPng(std::shared_ptr<Engine::RenderTexture> target, std::filesystem::path path,
                                           std::function<void(bool)> callback) {
    // Puts a frame between the draw and the readback, so the pixels are fetched at the end of a
    // later frame than the one that drew them.
    co_await Engine::EndOfFrame{};
    co_await Engine::NextFrame{};
    co_await Engine::EndOfFrame{};
    auto picture = std::make_shared<Engine::Texture2D>(target->width(), target->height(), Engine::TextureFormat::RGB24);
    Engine::RenderTexture* previous = Engine::RenderTexture::active();
    // ReadPixels reads from the active render target, so ours is made active for the copy and the
    // previous one put back, or later drawing and reading would use the wrong target.
    Engine::RenderTexture::SetActive(target.get());
    picture->ReadPixels({0, 0, static_cast<float>(target->width()), static_cast<float>(target->height())}, 0, 0);
    Engine::RenderTexture::SetActive(previous);
    // The pixels are now in the texture, so the render texture need not be held through the waits
    // that follow.
    target.reset();
    co_await Engine::EndOfFrame{};

    // Null means that no job was queued; the wait is then skipped, as finished would never be set,
    // and failure is reported.
    const std::shared_ptr<PictureWrite> write = QueuePictureWrite(std::move(picture), path);
    const bool queued = write != nullptr;
    while (queued && !write->finished.load()) co_await Engine::NextFrame{};
    // Lowered before the callback, so a PictureSaved listener that reads the count no longer finds
    // this picture in it.
    --pendingPictures;
    callback(queued && write->success.load());
}

// Lambdas are made outside the routine: GCC 12 mixes up captures of a coroutine's locals.
std::shared_ptr<LocalizeToolbar::PictureWrite> LocalizeToolbar::QueuePictureWrite(
    std::shared_ptr<Engine::Texture2D> picture, const std::filesystem::path& path) {
    // The picture belongs to the worker from here on: it encodes and writes it.
    auto write = std::make_shared<PictureWrite>();
    // The job holds its own path and shared pointers and no pointer to the toolbar, so it does not
    // depend on the toolbar's lifetime.
    const bool queued = worker && worker->Run([picture = std::move(picture), path, write] {
        try {
            Engine::WriteFileAtomically(path, picture->EncodeToPNG());
            // Stored before finished, because the routine reads success as soon as it sees
            // finished.
            write->success = true;
        } catch (const std::exception& error) {
            // The exception ends here so that finished is still set below; otherwise the routine
            // would wait for ever. success keeps its initial false.
            Engine::Log::Error("cannot write {}: {}", path.string(), error.what());
        }
        write->finished = true;
    });
    return queued ? write : nullptr;
}

void LocalizeToolbar::Update() {
    if (isReady && started) RefreshDisplay();
    // In the editor a right click outside the interface hides or shows the toolbar, as the playback
    // toolbar's does.
    if (isReady && started && Engine::Application::isEditor() && Engine::Input::GetMouseButtonUp(1)) {
        Engine::EventSystem* events = Engine::EventSystem::current();
        if (events == nullptr || !events->IsPointerOverGameObject()) {
            if (auto* canvas = GetComponent<Engine::Canvas>()) canvas->SetEnabled(!canvas->enabled());
        }
    }
}

// Appends the device pose relative to the block root and, if there is one, to the recent block.
// Adds nothing while the camera or the block root is missing.
void LocalizeToolbar::AppendPoseLines(std::string& text) const {
    AR::ARSession* s = session.Get();
    const AR::ARAssembly* assembly = s ? s->Assembly() : nullptr;
    Engine::Camera* camera = assembly ? assembly->Camera.Get() : nullptr;
    MapScene::BlockHolder* holder = velaTracker ? velaTracker->MapHolder() : nullptr;
    MapScene::BlockRootController* root = holder ? holder->BlockRoot() : nullptr;
    if (!camera || !root) return;
    const AR::Pose device = WorldPose(*camera->transform());
    text += "Device pose\n\tin block root:\n\t";
    // The inverse of the root's pose takes the device from world space into the root's space: with
    // an unrotated root at x = 1 and the device at x = 3, the result is x = 2.
    text += FormatPose(WorldPose(*root->transform()).Inverse() * device);
    text += '\n';
    // With no recent block, the block-root lines stand alone; a block without a name is shown as
    // "<>".
    if (MapScene::BlockController* block = recentBlock.Get()) {
        text +=
            "\tin recent block <" + (block->Info.Name.OnSome() ? block->Info.Name.Value() : std::string()) + ">:\n\t";
        text += FormatPose(WorldPose(*block->transform()).Inverse() * device);
        text += '\n';
    }
    text += '\n';
}

void LocalizeToolbar::RefreshDisplay() {
    Engine::Color indicator = IdleIndicatorColor();
    const bool hasRecord = current.OnSome();
    if (hasRecord || message.OnSome()) {
        SetActive(TextPanel.Get(), true);
        textBuffer.clear();
        if (hasRecord) AppendPoseLines(textBuffer);
        textBuffer += hasRecord ? current.Value().ToString(LocalizationDomain) : std::string("-");
        if (hasRecord) {
            const Data::ResolveData& data = current.Value();
            const AR::VelaTrackerLocalizationStatus status =
                data.response ? data.response->status : AR::VelaTrackerLocalizationStatus::UnknownError;
            indicator = ResultIndicatorColor(
                status, SecondsSince(data.Time()),
                session ? session->TrackingStatus() : Tessel::Optional<AR::MotionTrackingStatus>{});
        }
        if (message.OnSome()) {
            textBuffer += '\n';
            textBuffer += message.Value().Text;
            if (message.Value().IsError) {
                indicator = ErrorIndicatorColor();
            } else if (message.Value().IsWarning) {
                indicator = WarningIndicatorColor();
            }
        }
        if (Text) Text->SetText(textBuffer);
    } else {
        SetActive(TextPanel.Get(), false);
        indicator = Engine::Color::Clear();
    }

    const Data::LocalizationResponse* response =
        hasRecord && current.Value().response ? &*current.Value().response : nullptr;
    if (response && response->errorMessage.OnSome()) {
        SetActive(TextExtraPanel.Get(), true);
        if (TextExtra) TextExtra->SetText(response->errorMessage.Value());
        indicator = ErrorIndicatorColor();
    } else if (hasRecord && current.Value().ExtraInfoString().OnSome() && response &&
               response->extraInfoParsed.OnSome()) {
        // The record's timing text names the lines; the panel writes the numbers in their units.
        SetActive(TextExtraPanel.Get(), true);
        if (TextExtra) TextExtra->SetText(ExtraInfoWithUnits(response->extraInfoParsed.Value()));
    } else {
        SetActive(TextExtraPanel.Get(), false);
    }
    if (!showMessage) {
        SetActive(TextPanel.Get(), false);
        SetActive(TextExtraPanel.Get(), false);
    }
    if (StatusImage) StatusImage->color = indicator;
}

void LocalizeToolbar::OnDestroy() {
    if (velaTracker) {
        velaTracker->LocalizationUpdate.Remove(blockHandle);
        velaTracker->LocalizationUpdateRaw.Remove(resultHandle);
    }
    if (session) session->StateChanged.Remove(stateHandle);
    if (playbackToolbar) playbackToolbar->ResolveUpdate.Remove(replayHandle);
    if (session && studioFrameHandle) session->FrameUpdate.Remove(studioFrameHandle);
    if (worker) worker->Dispose();
    if (!isReady) return;
    try {
        Config::Instance().Save();
    } catch (const std::exception& error) {
        Engine::Log::Error("{}: cannot save the settings: {}", TypeName, error.what());
    }
    if (imageMaterial) imageMaterial->Dispose();
}

}  // namespace Tessel::Vela::Validation
