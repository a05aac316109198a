#include "mapscene/LocationService.h"

#include "engine/scene/Engine.h"

#include <mutex>

namespace Tessel::MapScene {

namespace {

struct State {
    bool enabledByUser = false;
    LocationServiceStatus status = LocationServiceStatus::Stopped;
    Optional<LocationFix> fix;
    float desiredAccuracy = 0;
    float updateDistance = 0;
    // Counts every Start, including those that end in Failed.
    int starts = 0;
};

// Built on first use, so the order in which static objects are initialised does not matter. The
// mutex is not reentrant, so no function may call another locking one while holding it.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

State& Current() {
    static State state;
    return state;
}

// Engine resets (every test's EngineScope) also put the location service back to its defaults.
const Engine::ResetHandlerRegistration resetRegistration{[] { LocationService::Reset(); }};

}  // namespace

bool LocationService::isEnabledByUser() {
    std::lock_guard guard(Lock());
    return Current().enabledByUser;
}

LocationServiceStatus LocationService::status() {
    std::lock_guard guard(Lock());
    return Current().status;
}

void LocationService::Start(float desiredAccuracyInMeters, float updateDistanceInMeters) {
    std::lock_guard guard(Lock());
    State& state = Current();
    state.desiredAccuracy = desiredAccuracyInMeters;
    state.updateDistance = updateDistanceInMeters;
    ++state.starts;
    // The switch is read only at this moment; flipping it later leaves the status as it is until
    // the next Start.
    state.status = state.enabledByUser ? LocationServiceStatus::Running : LocationServiceStatus::Failed;
}

void LocationService::Stop() {
    std::lock_guard guard(Lock());
    Current().status = LocationServiceStatus::Stopped;
}

Optional<LocationFix> LocationService::lastData() {
    std::lock_guard guard(Lock());
    const State& state = Current();
    // The fix stays stored through Stop and is merely hidden, so it shows again after the next
    // successful Start.
    if (state.status != LocationServiceStatus::Running) return Optional<LocationFix>::CreateNone();
    return state.fix;
}

void LocationService::SetEnabledByUser(bool enabled) {
    std::lock_guard guard(Lock());
    Current().enabledByUser = enabled;
}

void LocationService::SetStatus(LocationServiceStatus status) {
    std::lock_guard guard(Lock());
    Current().status = status;
}

void LocationService::SetFix(const Optional<LocationFix>& fix) {
    std::lock_guard guard(Lock());
    Current().fix = fix;
}

float LocationService::lastDesiredAccuracy() {
    std::lock_guard guard(Lock());
    return Current().desiredAccuracy;
}

float LocationService::lastUpdateDistance() {
    std::lock_guard guard(Lock());
    return Current().updateDistance;
}

int LocationService::startCount() {
    std::lock_guard guard(Lock());
    return Current().starts;
}

void LocationService::Reset() {
    std::lock_guard guard(Lock());
    // Clears the start count and arguments too; the mutex lives outside State and so survives the
    // assignment.
    Current() = State();
}

}  // namespace Tessel::MapScene
