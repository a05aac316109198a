// LocationService: the platform's location service as the scene library sees it — whether the user
// has location enabled for the app, the service's status, start and stop, and the last fix.
//
// On the desktop there is no positioning hardware: the service has no fix unless a test (or the
// desktop backend) sets one with SetFix, and the user's location switch is off unless set. Start
// moves the status to Running when the user has location enabled and to Failed otherwise.
// Reset() restores that state (location off, stopped, no fix).
//
// Thread affinity: every function is thread-safe (a lock guards the state).
#pragma once

#include "primitives/Optional.h"

namespace Tessel::MapScene {

enum class LocationServiceStatus { Stopped, Initializing, Running, Failed };

// One fix of the platform service, single precision as platforms deliver it.
struct LocationFix {
    float latitude = 0;
    float longitude = 0;
    float altitude = 0;
    float horizontalAccuracy = 0;
    float verticalAccuracy = 0;
    double timestamp = 0;  // seconds since 1970, as the platform stamps it

    friend bool operator==(const LocationFix&, const LocationFix&) = default;
};

class LocationService {
public:
    static bool isEnabledByUser();
    static LocationServiceStatus status();
    // Starts the service; accuracy and update distance in metres.
    static void Start(float desiredAccuracyInMeters, float updateDistanceInMeters);
    static void Stop();
    // The last fix; empty while the service is not running.
    static Optional<LocationFix> lastData();

    // --- platform / test side ---
    static void SetEnabledByUser(bool enabled);
    static void SetStatus(LocationServiceStatus status);
    static void SetFix(const Optional<LocationFix>& fix);
    // The arguments of the last Start and the number of starts so far.
    static float lastDesiredAccuracy();
    static float lastUpdateDistance();
    static int startCount();
    static void Reset();
};

}  // namespace Tessel::MapScene
