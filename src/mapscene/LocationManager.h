// LocationManager: the location provider of the scene library. It starts the platform's location
// service (LocationService) once the user has granted the location permission, stops it while the
// component is disabled or the app is paused, and offers the last fix.
//
//   auto* locations = object->AddComponent<LocationManager>();
//   locations->SetLocationPermission(true);     // the host's answer to its permission dialog
//   if (auto fix = locations->CurrentResult(); fix.OnSome()) use(fix.Value());
//
// States: not started (the permission is not settled) → started; while started, enabling the component
// starts the service (accuracy 10 m, update distance 3 m) and disabling stops it; OnApplicationPause
// stops and resumes it. The permission check is a frame-stepped routine: on Android (and the desktop,
// which follows the same path) it waits for the user to switch location on, and reports the permission
// as refused once 5 seconds pass without an answer; on iOS it waits for the service to settle.
//
// Ownership: owned by its scene object. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "mapscene/LocationService.h"
#include "primitives/Optional.h"

namespace Tessel::MapScene {

class LocationManager : public Engine::Component {
public:
    // Empty until the permission question is settled one way or the other.
    Optional<bool> IsPermissionGranted;

    // The platform's last fix when the user has location enabled and the service runs; else empty.
    Optional<LocationFix> CurrentResult() const;

    // The answer to the permission question: granted, not granted, or no value (not known yet; on
    // Android the check then reports not granted after 5 seconds without location).
    void SetLocationPermission(const Optional<bool>& granted);
    void SetLocationPermission(bool granted) { SetLocationPermission(Optional<bool>::CreateSome(granted)); }

    // The app's pause and resume.
    void OnApplicationPause(bool paused);

    bool isStarted() const { return started; }
    bool isPaused() const { return paused; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void EnableService();
    void DisableService();
    void StartPermissionCheck();
    Engine::Routine PermissionCheck(double requestTime);

    bool started = false;
    bool firstStart = true;
    bool paused = false;
};

}  // namespace Tessel::MapScene
