// VelaTrackerLocalizationResponse: one answer of the localization service as the Vela tracker raises
// it with LocalizationUpdateRaw — the frame that was sent with its sensor readings, the status, the
// located blocks and the timings, the error message and the extra-information text.
//
// inputFrame() gives a new frame handle that the receiver releases (ar/frames/Handle.h); everything else is
// copied out. The response itself is a shared immutable value: receivers may keep it (a copy shares the
// data). Thread affinity: none (immutable); the tracker raises it on the main thread.
#pragma once

#include "ar/sensors/AccelerometerResult.h"
#include "ar/frames/InputFrame.h"
#include "ar/sensors/LocationResult.h"
#include "ar/tracker/VelaTrackerLocalizationStatus.h"
#include "ar/tracker/VelaTrackerBlockInstance.h"
#include "base/HttpRequest.h"
#include "primitives/Optional.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::AR {

struct VelaTrackerLocalizationResponseData {
    std::shared_ptr<const InputFrameData> frame;
    Tessel::Optional<AccelerometerResult> acceleration;
    Tessel::Optional<LocationResult> location;
    VelaTrackerLocalizationStatus status = VelaTrackerLocalizationStatus::UnknownError;
    std::vector<VelaTrackerBlockInstance> instances;
    // Seconds from the request leaving to the whole answer arriving, as the HTTP client measured it
    // on its network thread (exchangeTimings.total); only a sender that cannot tell leaves the
    // tracker to time it from sending to the poll that saw the answer.
    Tessel::Optional<double> serverResponseDuration;
    Tessel::Optional<double> serverCalculationDuration;  // seconds, as the service reported
    Tessel::Optional<std::string> errorMessage;
    std::string extraInfo;  // a JSON object text, or empty
    // The parts of the exchange (connect, TLS, first byte, total), when the sender reported them.
    std::optional<Engine::HttpTimings> exchangeTimings;
};

class VelaTrackerLocalizationResponse {
public:
    explicit VelaTrackerLocalizationResponse(std::shared_ptr<const VelaTrackerLocalizationResponseData> data)
        : content(std::move(data)) {}

    // A new handle to the sent frame; the receiver releases it.
    InputFrame inputFrame() const { return InputFrame(content->frame); }
    const Tessel::Optional<AccelerometerResult>& acceleration() const { return content->acceleration; }
    const Tessel::Optional<LocationResult>& location() const { return content->location; }
    VelaTrackerLocalizationStatus status() const { return content->status; }
    const std::vector<VelaTrackerBlockInstance>& instances() const { return content->instances; }
    const Tessel::Optional<double>& serverResponseDuration() const { return content->serverResponseDuration; }
    const Tessel::Optional<double>& serverCalculationDuration() const { return content->serverCalculationDuration; }
    const Tessel::Optional<std::string>& errorMessage() const { return content->errorMessage; }
    const std::string& extraInfo() const { return content->extraInfo; }
    const std::optional<Engine::HttpTimings>& exchangeTimings() const { return content->exchangeTimings; }

    const VelaTrackerLocalizationResponseData& data() const { return *content; }

private:
    std::shared_ptr<const VelaTrackerLocalizationResponseData> content;
};

}  // namespace Tessel::AR
