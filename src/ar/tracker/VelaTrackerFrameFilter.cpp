#include "ar/tracker/VelaTrackerFrameFilter.h"

#include "ar/session/ARSession.h"
#include "base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "mapscene/BlockHolder.h"
#include "mapscene/LocationManager.h"

#include <glm/gtc/matrix_transform.hpp>

#include <mutex>

namespace Tessel::AR {

namespace {

std::mutex& GlobalConfigLock() {
    static std::mutex lock;
    return lock;
}

VelaLocalizationServiceConfig& GlobalConfig() {
    static VelaLocalizationServiceConfig config;
    return config;
}

constexpr int AccelerometerSamplingMilliseconds = 20;

// The rotation of a rigid 4x4 transform, tolerant of rounding in the matrix.
glm::quat RotationOf(const glm::mat4& matrix) {
    glm::mat3 basis(matrix);
    for (int column = 0; column < 3; ++column) {
        const float length = glm::length(basis[column]);
        if (length > 0.0f) basis[column] /= length;
    }
    return glm::normalize(glm::quat_cast(basis));
}

}  // namespace

VelaTrackerFrameFilter::VelaTrackerFrameFilter() = default;
VelaTrackerFrameFilter::~VelaTrackerFrameFilter() = default;

VelaLocalizationServiceConfig VelaTrackerFrameFilter::GlobalServiceConfig() {
    std::lock_guard guard(GlobalConfigLock());
    return GlobalConfig();
}

void VelaTrackerFrameFilter::SetGlobalServiceConfig(const VelaLocalizationServiceConfig& value) {
    std::lock_guard guard(GlobalConfigLock());
    GlobalConfig() = value;
}

VelaLocalizationServiceConfig VelaTrackerFrameFilter::EffectiveServiceConfig() const {
    return useGlobalServiceConfig ? GlobalServiceConfig() : serviceConfig;
}

void VelaTrackerFrameFilter::SetUseGlobalServiceConfig(bool value) {
    useGlobalServiceConfig = value;
    ApplyOptions();
}

void VelaTrackerFrameFilter::SetServiceConfig(const VelaLocalizationServiceConfig& value) {
    serviceConfig = value;
    ApplyOptions();
}

void VelaTrackerFrameFilter::SetFallbacks(const FallbackOptions& value) {
    fallbacks = value;
    ApplyOptions();
}

void VelaTrackerFrameFilter::SetResultPoseType(const ResultPoseTypeParameters& value) {
    resultPoseType = value;
    ApplyOptions();
}

void VelaTrackerFrameFilter::SetRequestMessage(const Tessel::Optional<std::string>& value) {
    requestMessage = value;
    ApplyOptions();
}

void VelaTrackerFrameFilter::SetMinimumRequestInterval(double seconds) {
    minimumRequestInterval = std::max(seconds, 0.0);
    ApplyOptions();
}

void VelaTrackerFrameFilter::SetPaceByFrameTime(bool value) {
    paceByFrameTime = value;
    ApplyOptions();
}

void VelaTrackerFrameFilter::SetWaitToSend(std::function<void()> wait) {
    waitToSend = std::move(wait);
    ApplyOptions();
}

void VelaTrackerFrameFilter::SetRequestTimeout(double seconds) {
    requestTimeout = std::max(seconds, 0.0);
    ApplyOptions();
}

void VelaTrackerFrameFilter::SetSendImageTurned(bool value) {
    sendImageTurned = value;
    ApplyOptions();
}

VelaTrackerOptions VelaTrackerFrameFilter::BuildOptions() const {
    VelaTrackerOptions options;
    options.service = EffectiveServiceConfig();
    options.fallbacks = fallbacks;
    options.resultPoseType = resultPoseType;
    options.requestMessage = requestMessage;
    options.minimumRequestInterval = minimumRequestInterval;
    options.paceByFrameTime = paceByFrameTime;
    options.waitToSend = waitToSend;
    options.requestTimeout = requestTimeout;
    options.sendImageTurned = sendImageTurned;
    return options;
}

void VelaTrackerFrameFilter::ApplyOptions() {
    if (native) native->SetOptions(BuildOptions());
}

void VelaTrackerFrameFilter::ResetTracker() {
    if (!native) return;
    native->Reset();
    placement.Reset();
    answeredRoot = {};
}

MapScene::BlockHolder* VelaTrackerFrameFilter::MapHolder() {
    if (MapScene::BlockHolder* holder = mapHolder.Get()) return holder;
    Engine::GameObject* holderObject = Engine::GameObject::Create("MapHolder", gameObject());
    MapScene::BlockHolder* holder = holderObject->AddComponent<MapScene::BlockHolder>();
    mapHolder = holder;
    return holder;
}

Tessel::AR::Accelerometer* VelaTrackerFrameFilter::Accelerometer() {
    if (inPlayback) {
        if (!replayAccelerometer) {
            replayAccelerometer = std::make_unique<Tessel::AR::Accelerometer>([this] {
                return replayed.OnSome() ? replayed.Value().accelerometer
                                         : Tessel::Optional<AccelerometerResult>::CreateNone();
            });
        }
        return replayAccelerometer.get();
    }
    if (!deviceAccelerometer) {
        deviceAccelerometer = std::make_unique<Tessel::AR::Accelerometer>();
        if (deviceAccelerometer->isAvailable())
            deviceAccelerometer->openWithSamplingPeriod(AccelerometerSamplingMilliseconds);
    }
    return deviceAccelerometer.get();
}

MapScene::LocationManager* VelaTrackerFrameFilter::LocationManager() {
    if (MapScene::LocationManager* manager = locationManager.Get()) return manager;
    MapScene::LocationManager* manager = gameObject()->AddComponent<MapScene::LocationManager>();
    locationManager = manager;
    return manager;
}

void VelaTrackerFrameFilter::Awake() {
    MapHolder();
    LocationManager();
}

void VelaTrackerFrameFilter::OnAssemble(ARSession& session) {
    assembledSession = &session;
    native = std::make_unique<VelaTracker>(BuildOptions(), sender);
    placement.Reset();
    if (isActiveAndEnabled()) native->Start();
}

void VelaTrackerFrameFilter::OnDisassemble() {
    native.reset();
    assembledSession.Reset();
    placement.Reset();
}

void VelaTrackerFrameFilter::OnEnable() {
    if (!native) return;
    native->SetOptions(BuildOptions());
    native->Start();
}

void VelaTrackerFrameFilter::OnDisable() {
    if (native) native->Stop();
}

void VelaTrackerFrameFilter::OnDestroy() {
    native.reset();
    if (deviceAccelerometer) deviceAccelerometer->Release();
    if (replayAccelerometer) replayAccelerometer->Release();
}

void VelaTrackerFrameFilter::OnReplayedSensorReadings(const Tessel::Optional<SensorReadings>& readings) {
    replayedThisFrame = true;
    inPlayback = true;
    replayed = readings;
}

void VelaTrackerFrameFilter::OnInputFrame(const InputFrame& frame) {
    VelaTrackerFrameContext context;
    inPlayback = replayedThisFrame;
    if (inPlayback) {
        if (replayed.OnSome()) {
            context.acceleration = replayed.Value().accelerometer;
            context.location = replayed.Value().location;
        }
    } else {
        context.acceleration = Accelerometer()->getCurrentResult();
        const Tessel::Optional<MapScene::LocationFix> fix = LocationManager()->CurrentResult();
        if (fix.OnSome()) {
            const MapScene::LocationFix& f = fix.Value();
            context.location = LocationResult{f.latitude,         f.longitude, f.altitude, f.horizontalAccuracy,
                                              f.verticalAccuracy, true,        true,       true};
        }
    }
    if (native) {
        const std::shared_ptr<const InputFrameData> data = frame.shared();
        const ARSession* session = assembledSession.Get();
        const int screenRotation =
            session != nullptr && session->Assembly() != nullptr ? session->Assembly()->Display.Rotation() : 0;
        context.imageRotation = data->cameraParameters.ImageOrientation(screenRotation);
        native->OfferFrame(data, context);
    }
    // The player replays readings before every frame of a playback; a live frame comes without them.
    replayedThisFrame = false;
}

void VelaTrackerFrameFilter::Update() {
    if (native) {
        if (std::optional<VelaTrackerLocalizationResponse> response = native->Poll()) HandleResponse(*response);
    }
    if (MapScene::BlockHolder* holder = mapHolder.Get()) {
        placement.Step(*holder->BlockRoot()->transform(), Engine::Time::deltaTime());
    }
}

template <class Event, class Value> void VelaTrackerFrameFilter::RaiseCounted(Event& event, const Value& value) {
    try {
        event.Raise(value);
    } catch (const std::exception& error) {
        if (failedHandlers++ == 0) firstFailure = error.what();
        Engine::Log::Error("VelaTrackerFrameFilter: handling a localization answer failed: {}", error.what());
    }
}

void VelaTrackerFrameFilter::HandleResponse(const VelaTrackerLocalizationResponse& response) {
    RaiseCounted(LocalizationUpdateRaw, response);
    VelaTrackerLocalizationUpdate update;
    update.Status = response.status();
    if (response.status() == VelaTrackerLocalizationStatus::Found) PlaceMap(response, update);
    RaiseCounted(LocalizationUpdate, update);
}

void VelaTrackerFrameFilter::ReplaySavedAnswer(const VelaTrackerLocalizationResponse& response) {
    VelaTrackerLocalizationUpdate update;
    update.Status = response.status();
    if (response.status() == VelaTrackerLocalizationStatus::Found) PlaceMap(response, update);
    RaiseCounted(LocalizationUpdate, update);
}

void VelaTrackerFrameFilter::PlaceMap(const VelaTrackerLocalizationResponse& response,
                                      VelaTrackerLocalizationUpdate& update) {
    MapScene::BlockHolder* holder = MapHolder();
    const VelaTrackerBlockInstance* located = nullptr;
    for (const VelaTrackerBlockInstance& instance : response.instances()) {
        if (MapScene::BlockController* block = holder->FindBlock(instance.blockId())) {
            // Annotation documents hold blocks by id alone; the service's answer names them.
            if (!instance.name().empty()) block->Info.Name = Tessel::Optional<std::string>::CreateSome(instance.name());
            update.Blocks.emplace_back(block);
            if (located == nullptr) located = &instance;
        }
    }
    if (located == nullptr) {
        if (response.instances().empty()) return;
        located = &response.instances().front();
        MapScene::BlockInfo info{.ID = located->blockId(), .Timestamp = {}};
        info.Name = Tessel::Optional<std::string>::CreateSome(located->name());
        update.Blocks.emplace_back(holder->Hold(info, MapScene::LocalTransform{}));
    }
    const VelaTrackerLocalizationResponseData& data = response.data();
    if (!data.frame || !data.frame->hasSpatialInformation) {
        Engine::Log::Warning("localized a frame without motion tracking; the map is not moved");
        return;
    }
    MapScene::BlockController* block = holder->GetBlock(located->blockId());
    Engine::Transform* root = holder->BlockRoot()->transform();
    // Where the block must be: the camera of the sent frame, then the block relative to that camera.
    const glm::mat4 blockWorld = data.frame->cameraPose.Matrix() * located->pose().ToGlm();
    // Keep the block's pose relative to the root: move the root, not the block.
    const glm::mat4 blockInRoot = root->worldToLocalMatrix() * block->transform()->localToWorldMatrix();
    const glm::mat4 rootWorld = blockWorld * glm::inverse(blockInRoot);
    answeredRoot = Tessel::Optional<Pose>::CreateSome(Pose{glm::vec3(rootWorld[3]), RotationOf(rootWorld)});
    placement.Target(*root, answeredRoot.Value().position, answeredRoot.Value().rotation,
                     resultPoseType.EnableStabilization);
}

}  // namespace Tessel::AR
