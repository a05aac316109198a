#include "ar/sensors/Accelerometer.h"

#include "engine/scene/Engine.h"

#include <mutex>

namespace Tessel::AR {

namespace {

std::mutex& providerMutex() {
    static std::mutex mutex;
    return mutex;
}

Accelerometer::Source& provider() {
    static Accelerometer::Source instance;
    return instance;
}

const Engine::ResetHandlerRegistration resetRegistration{[] { Accelerometer::SetDeviceProvider({}); }};

Accelerometer::Source DeviceProvider() {
    std::lock_guard lock(providerMutex());
    return provider();
}

}  // namespace

Accelerometer::Accelerometer() = default;

Accelerometer::Accelerometer(Source source) : replay(std::move(source)) {}

Accelerometer::~Accelerometer() = default;

bool Accelerometer::isAvailable() const {
    if (released) return false;
    return replay ? true : static_cast<bool>(DeviceProvider());
}

bool Accelerometer::openWithSamplingPeriod(int milliseconds) {
    if (!isAvailable() || milliseconds <= 0) return false;
    samplingPeriod = milliseconds;
    open = true;
    return true;
}

void Accelerometer::close() { open = false; }

Tessel::Optional<AccelerometerResult> Accelerometer::getCurrentResult() const {
    if (released) return {};
    if (replay) return replay();
    if (!open) return {};
    const Source device = DeviceProvider();
    return device ? device() : Tessel::Optional<AccelerometerResult>{};
}

void Accelerometer::Release() {
    open = false;
    released = true;
    replay = nullptr;
}

void Accelerometer::SetDeviceProvider(Source source) {
    DeviceProvider();  // make sure an engine reset removes it again
    std::lock_guard lock(providerMutex());
    provider() = std::move(source);
}

}  // namespace Tessel::AR
