// Accelerometer: the device's accelerometer as the AR engine offers it — test isAvailable(), open it
// with a sampling period, read the latest reading with getCurrentResult(), and Release() it when done
// (also when it turned out not to be available).
//
// Where readings come from:
//   - the device: this desktop build has no accelerometer driver, so a device accelerometer is
//     available only when a provider is installed with SetDeviceProvider (tests, simulators); an
//     engine Reset() removes it;
//   - a replay: Accelerometer(source) reads each value from `source`, e.g. the frame player's
//     recorded readings during playback (always available, nothing to open).
//
// Ownership: the creator owns it. Thread affinity: main thread.
#pragma once

#include "ar/sensors/AccelerometerResult.h"
#include "primitives/Optional.h"

#include <functional>

namespace Tessel::AR {

class Accelerometer {
public:
    using Source = std::function<Tessel::Optional<AccelerometerResult>()>;

    // The device's accelerometer.
    Accelerometer();
    // An accelerometer that replays readings from `source`.
    explicit Accelerometer(Source source);
    ~Accelerometer();
    Accelerometer(const Accelerometer&) = delete;
    Accelerometer& operator=(const Accelerometer&) = delete;

    bool isAvailable() const;
    // Starts sampling every `milliseconds`; false when not available (or released).
    bool openWithSamplingPeriod(int milliseconds);
    bool openWithDefaultSamplingPeriod() { return openWithSamplingPeriod(20); }
    void close();
    bool isOpen() const { return open; }
    // The latest reading; empty when closed (a replay needs no opening), released or without reading.
    Tessel::Optional<AccelerometerResult> getCurrentResult() const;
    // Gives the sensor back; the object reads nothing afterwards.
    void Release();

    // Installs the device's reading provider (empty function: none, so no device accelerometer).
    static void SetDeviceProvider(Source provider);

private:
    Source replay;
    bool open = false;
    bool released = false;
    int samplingPeriod = 0;
};

}  // namespace Tessel::AR
