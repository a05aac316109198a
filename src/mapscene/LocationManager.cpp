#include "mapscene/LocationManager.h"

#include "engine/platform/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

namespace Tessel::MapScene {

namespace {

constexpr float DesiredAccuracyInMeters = 10.0f;
constexpr float UpdateDistanceInMeters = 3.0f;
constexpr double PermissionAnswerSeconds = 5.0;

bool IsIos() { return Engine::Application::platform() == Engine::RuntimePlatform::IPhonePlayer; }

}  // namespace

Optional<LocationFix> LocationManager::CurrentResult() const {
    // Both tests are needed, because switching location off does not by itself move the service
    // out of Running.
    if (!LocationService::isEnabledByUser()) return Optional<LocationFix>::CreateNone();
    if (LocationService::status() != LocationServiceStatus::Running) return Optional<LocationFix>::CreateNone();
    return LocationService::lastData();
}

void LocationManager::OnEnable() { EnableService(); }

void LocationManager::OnDisable() { DisableService(); }

void LocationManager::EnableService() {
    if (paused || !started) return;
    LocationService::Start(DesiredAccuracyInMeters, UpdateDistanceInMeters);
    // On iOS the outcome of the first start reveals the user's answer, so one check follows it;
    // later starts add no further routine.
    if (firstStart) {
        firstStart = false;
        if (IsIos()) StartPermissionCheck();
    }
}

void LocationManager::DisableService() {
    if (paused || !started) return;
    LocationService::Stop();
}

void LocationManager::OnApplicationPause(bool pause) {
    if (pause) {
        if (isActiveAndEnabled()) DisableService();
        // The flag is set after the stop and cleared before the start, since both calls return at
        // once while paused is true.
        paused = true;
    } else {
        paused = false;
        if (isActiveAndEnabled()) EnableService();
    }
}

void LocationManager::SetLocationPermission(const Optional<bool>& granted) {
    IsPermissionGranted = granted;
    if (IsIos()) {
        if (LocationService::isEnabledByUser()) {
            started = true;
            if (isActiveAndEnabled()) EnableService();
        } else {
            // On iOS a switched-off location overrides whatever answer the caller passed.
            IsPermissionGranted = Optional<bool>::CreateSome(false);
        }
        return;
    }
    if (granted.ValueOrDefault(false) && LocationService::isEnabledByUser()) {
        started = true;
        if (isActiveAndEnabled()) EnableService();
    } else {
        StartPermissionCheck();
    }
}

void LocationManager::StartPermissionCheck() {
    // A routine needs an active object; an inactive provider checks again when asked again.
    if (!gameObject()->activeInHierarchy()) return;
    StartCoroutine(PermissionCheck(Engine::Time::realtimeSinceStartup()));
}

Engine::Routine LocationManager::PermissionCheck(double requestTime) {
    if (IsIos()) {
        // Ends on Running or Failed, and only Running counts as granted.
        while (LocationService::status() == LocationServiceStatus::Stopped ||
               LocationService::status() == LocationServiceStatus::Initializing) {
            co_await Engine::NextFrame{};
        }
        IsPermissionGranted = Optional<bool>::CreateSome(LocationService::status() == LocationServiceStatus::Running);
        co_return;
    }
    // Only location being switched on ends this loop. The timeout just records a refusal, and only
    // while there is no answer yet, so switching location on a minute later still starts the
    // service.
    while (true) {
        if (LocationService::isEnabledByUser()) {
            IsPermissionGranted = Optional<bool>::CreateSome(true);
            started = true;
            if (isActiveAndEnabled()) EnableService();
            co_return;
        }
        if (IsPermissionGranted.OnNone() &&
            Engine::Time::realtimeSinceStartup() - requestTime > PermissionAnswerSeconds) {
            IsPermissionGranted = Optional<bool>::CreateSome(false);
        }
        co_await Engine::NextFrame{};
    }
}

}  // namespace Tessel::MapScene
