// VelaTrackerFrameFilter: the Vela tracker — cloud localization of the AR session's camera frames.
//
//   auto* tracker = trackerObject->AddComponent<VelaTrackerFrameFilter>();   // a child of the session
//   tracker->SetServiceConfig({address, apiKey, apiSecret, appId});
//   tracker->LocalizationUpdateRaw.Add([](const VelaTrackerLocalizationResponse& raw) { ... });
//   tracker->LocalizationUpdate.Add([](const VelaTrackerLocalizationUpdate& update) { ... });
//
// While enabled and assembled with a session, it sends camera frames to the service (one request in
// flight, at least MinimumRequestInterval seconds apart; docs/localization-exchange.md) and raises, on
// the main thread, LocalizationUpdateRaw with every answer and then LocalizationUpdate with the located
// blocks. A Found answer places the map: the block root of MapHolder() moves so that the located block
// sits at the answered pose relative to the camera of the sent frame, and every block and annotation
// under the root moves with it (smoothly when ResultPoseType.EnableStabilization is on).
//
// Settings (service, fallbacks, result pose type, request message, pacing) apply to the tracker's
// engine part at once when it exists, and otherwise when it is created as the session assembles;
// enabling the component starts localization with the settings of that moment. With
// UseGlobalServiceConfig the process-wide GlobalServiceConfig() is used instead of ServiceConfig().
//
// Sensor readings sent with a frame: during playback those the player replays from the recording's
// sidecar (so the tracker needs the sidecar, NeedsSensorSidecar), otherwise the device accelerometer
// and the LocationManager on the tracker's object (the host asks for the location permission).
//
// Ownership: a component of a child of the session object; it owns its map holder object (a child
// named "MapHolder"). Thread affinity: main thread.
#pragma once

#include "ar/frames/Pose.h"
#include "ar/sensors/Accelerometer.h"
#include "ar/session/FrameFilter.h"
#include "ar/tracker/MapPlacement.h"
#include "ar/tracker/VelaTracker.h"
#include "ar/tracker/VelaTrackerLocalizationResponse.h"
#include "ar/tracker/VelaTrackerLocalizationUpdate.h"
#include "ar/tracker/VelaTrackerSettings.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "primitives/Optional.h"

#include <functional>
#include <memory>
#include <string>

namespace Tessel::MapScene {
class BlockHolder;
class LocationManager;
}  // namespace Tessel::MapScene

namespace Tessel::AR {

class VelaTrackerFrameFilter : public FrameFilter {
public:
    VelaTrackerFrameFilter();
    ~VelaTrackerFrameFilter() override;

    // --- settings ---
    bool UseGlobalServiceConfig() const { return useGlobalServiceConfig; }
    void SetUseGlobalServiceConfig(bool value);
    const VelaLocalizationServiceConfig& ServiceConfig() const { return serviceConfig; }
    void SetServiceConfig(const VelaLocalizationServiceConfig& value);
    // The process-wide service settings (empty until set).
    static VelaLocalizationServiceConfig GlobalServiceConfig();
    static void SetGlobalServiceConfig(const VelaLocalizationServiceConfig& value);
    // The service settings in use: the global ones or ServiceConfig().
    VelaLocalizationServiceConfig EffectiveServiceConfig() const;

    const FallbackOptions& Fallbacks() const { return fallbacks; }
    void SetFallbacks(const FallbackOptions& value);
    const ResultPoseTypeParameters& ResultPoseType() const { return resultPoseType; }
    void SetResultPoseType(const ResultPoseTypeParameters& value);
    // Text sent with every request; empty sends the empty text.
    const Tessel::Optional<std::string>& RequestMessage() const { return requestMessage; }
    void SetRequestMessage(const Tessel::Optional<std::string>& value);
    double MinimumRequestInterval() const { return minimumRequestInterval; }
    void SetMinimumRequestInterval(double seconds);
    // Counts the interval between the timestamps of the frames sent (VelaTrackerOptions::paceByFrameTime).
    bool PaceByFrameTime() const { return paceByFrameTime; }
    void SetPaceByFrameTime(bool value);
    // Blocks before each request until it may start (VelaTrackerOptions::waitToSend); empty: at once.
    void SetWaitToSend(std::function<void()> wait);
    double RequestTimeout() const { return requestTimeout; }
    void SetRequestTimeout(double seconds);
    // Test setting (VelaTrackerOptions::sendImageTurned): simulates a client that sends its pictures
    // the wrong way round.
    void SetSendImageTurned(bool value);

    // Forgets the localization state: a pending answer is dropped, the next answer places the map at
    // once. No effect before the session assembled the tracker.
    void ResetTracker();

    // An answer saved at recording time for the frame being played (desk replay of saved results):
    // handled as a live answer is — a Found one places the map, stabilized or not as ResultPoseType
    // says — and raised as LocalizationUpdate. LocalizationUpdateRaw is not raised: whoever replays
    // the saved record shows it.
    void ReplaySavedAnswer(const VelaTrackerLocalizationResponse& response);

    // --- results ---
    // A handler that throws neither keeps the map from being placed nor stops the answer's other
    // event: it is logged as an error and counted (handlerFailures), so that a job can fail for it.
    Engine::Event<const VelaTrackerLocalizationUpdate&> LocalizationUpdate;
    Engine::Event<const VelaTrackerLocalizationResponse&> LocalizationUpdateRaw;
    std::size_t handlerFailures() const { return failedHandlers; }
    const std::string& firstHandlerFailure() const { return firstFailure; }

    // The block holder whose block root places the map.
    MapScene::BlockHolder* MapHolder();
    // Where the last Found answer puts the block root in the world (the end of a stabilized glide);
    // none before the first one and after ResetTracker.
    const Tessel::Optional<Pose>& AnsweredRootPose() const { return answeredRoot; }
    // The accelerometer whose readings go with the frames: during playback one replaying the player's
    // readings, otherwise the device's. Ask again after playback starts or stops.
    Tessel::AR::Accelerometer* Accelerometer();
    MapScene::LocationManager* LocationManager();

    // How requests are sent; empty (the default) uses the engine's HTTP client. For tests and
    // simulators; takes effect when the session assembles the tracker.
    void SetLocalizationSender(LocalizationSender value) { sender = std::move(value); }

    // The engine part; null before the session assembles the tracker and after it ends.
    VelaTracker* NativeTracker() { return native.get(); }

    // --- frame filter ---
    bool NeedsSensorSidecar() const override { return true; }
    void OnAssemble(ARSession& session) override;
    void OnDisassemble() override;
    void OnReplayedSensorReadings(const Tessel::Optional<SensorReadings>& readings) override;
    void OnInputFrame(const InputFrame& frame) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    VelaTrackerOptions BuildOptions() const;
    void ApplyOptions();
    void HandleResponse(const VelaTrackerLocalizationResponse& response);
    template <class Event, class Value> void RaiseCounted(Event& event, const Value& value);
    void PlaceMap(const VelaTrackerLocalizationResponse& response, VelaTrackerLocalizationUpdate& update);

    std::size_t failedHandlers = 0;
    std::string firstFailure;
    bool useGlobalServiceConfig = false;
    VelaLocalizationServiceConfig serviceConfig;
    FallbackOptions fallbacks;
    ResultPoseTypeParameters resultPoseType;
    Tessel::Optional<std::string> requestMessage;
    double minimumRequestInterval = 1.0;
    bool paceByFrameTime = false;
    std::function<void()> waitToSend;
    double requestTimeout = 10.0;
    bool sendImageTurned = false;

    LocalizationSender sender;
    std::unique_ptr<VelaTracker> native;
    Engine::Ref<ARSession> assembledSession;
    Engine::Ref<MapScene::BlockHolder> mapHolder;
    Engine::Ref<MapScene::LocationManager> locationManager;
    std::unique_ptr<Tessel::AR::Accelerometer> deviceAccelerometer;
    std::unique_ptr<Tessel::AR::Accelerometer> replayAccelerometer;
    // The readings the player replayed for the latest frame. replayedThisFrame is set by the player's
    // call before each played frame; inPlayback stays set while frames keep coming that way.
    Tessel::Optional<SensorReadings> replayed;
    bool replayedThisFrame = false;
    bool inPlayback = false;
    MapPlacement placement;
    Tessel::Optional<Pose> answeredRoot;
};

}  // namespace Tessel::AR
