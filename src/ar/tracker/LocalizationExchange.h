// LocalizationExchange: the wire form of one localization request and its answer, as
// docs/localization-exchange.md defines them. The tracker builds a LocalizationRequestFields from a
// frame, its sensor readings and the settings; BuildForm turns it into the signed multipart form; the
// answer text becomes a LocalizationAnswer. No network here: VelaTracker sends the form.
// Pure functions (BuildForm reads the clock only through the timestamp it is given); thread-safe.
#pragma once

#include "ar/frames/MotionTrackingStatus.h"
#include "ar/frames/Pose.h"
#include "ar/sensors/AccelerometerResult.h"
#include "ar/sensors/LocationResult.h"
#include "ar/tracker/VelaTrackerBlockInstance.h"
#include "ar/tracker/VelaTrackerLocalizationStatus.h"
#include "base/MultipartForm.h"
#include "primitives/Optional.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tessel::AR {

// What one request carries, before signing.
struct LocalizationRequestFields {
    std::string apiKey;
    std::string appId;
    double frameTimestamp = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    // (0, 0) when the camera's focal length is not known (recordings keep 0 for that): it is not sent.
    glm::vec2 focalLength{0.0f};
    // (0, 0) when the principal point is not known (recordings keep 0 for that): it is not sent.
    glm::vec2 principalPoint{0.0f};
    int imageRotation = 0;
    // Both present exactly when the frame has spatial information.
    Tessel::Optional<MotionTrackingStatus> trackingStatus;
    Tessel::Optional<Pose> cameraPose;
    std::string message;
    bool allowNonTfsRemote = false;
    Tessel::Optional<AccelerometerResult> accelerometer;
    Tessel::Optional<LocationResult> location;
    std::shared_ptr<const std::vector<std::uint8_t>> image;  // JPEG bytes
};

// The service's answer, or what the client made of a failed exchange.
struct LocalizationAnswer {
    VelaTrackerLocalizationStatus status = VelaTrackerLocalizationStatus::UnknownError;
    std::vector<VelaTrackerBlockInstance> instances;
    Tessel::Optional<double> calculationDuration;
    Tessel::Optional<std::string> errorMessage;
    std::string extraInfo;
};

class LocalizationExchange {
public:
    // "<address>/localize" (a trailing '/' of the address dropped); empty unless the address is https.
    static Tessel::Optional<std::string> EndpointOf(std::string_view serverAddress);

    // The signed text fields in wire order, from "apiKey" to "timestamp" (without "signature");
    // "focalLength" and "principalPoint" only when they are known (not (0, 0)).
    static std::vector<std::pair<std::string, std::string>> TextFields(const LocalizationRequestFields& fields,
                                                                       const std::string& timestamp);
    // Why these fields must not go out — a number that is not finite, an image size below 1, a
    // negative focal length, a focal length or principal point known on one axis only, an image rotation other
    // than 0, 90, 180, 270 or -90, a location off the earth — or empty when they are sound. The server would answer
    // such a request as malformed, so the tracker does not send it.
    static Tessel::Optional<std::string> FieldsProblem(const LocalizationRequestFields& fields);
    // The whole form: text fields, "signature", the "image" part and the empty "---" part.
    static Engine::MultipartForm BuildForm(const LocalizationRequestFields& fields, std::string_view secret,
                                           const std::string& timestamp);
    // Current UTC milliseconds as decimal text.
    static std::string CurrentTimestamp();

    // Reads an answer body. A JSON object with a known "status" gives that status and its members;
    // anything else gives UnknownError with an error message that says what was wrong (for an HTTP
    // error without a usable body: "HTTP <status>").
    static LocalizationAnswer ParseAnswer(long httpStatus, std::string_view body);

    // Number texts of the wire: shortest round-trip forms.
    static std::string FloatText(float value);
    static std::string DoubleText(double value);
};

}  // namespace Tessel::AR
