#include "ar/tracker/LocalizationExchange.h"

#include "base/RequestSignature.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace Tessel::AR {

namespace {

constexpr std::string_view HttpsPrefix = "https://";

// The comma depends on the text so far being non-empty, so an empty first item would lose its
// separator. The callers pass number texts, which have at least one character.
std::string Join(std::initializer_list<std::string> items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += ',';
        text += item;
    }
    return text;
}

// Writes 16 numbers column by column, so matrix[column][row] lands at place 4 * column + row, the
// order in which ReadBlocks fills Matrix44F. Swapping the loops would send the transposed pose.
std::string PoseText(const Pose& pose) {
    const glm::mat4 matrix = pose.Matrix();
    std::string text;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            if (!text.empty()) text += ',';
            text += LocalizationExchange::FloatText(matrix[column][row]);
        }
    }
    return text;
}

bool Finite(const Pose& pose) {
    const glm::vec3& p = pose.position;
    const glm::quat& q = pose.rotation;
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) && std::isfinite(q.y) &&
           std::isfinite(q.z) && std::isfinite(q.w);
}

bool Finite(glm::vec2 value) { return std::isfinite(value.x) && std::isfinite(value.y); }

// Starts from a fresh answer, so nothing read before the failure, such as earlier blocks or a
// duration, reaches the caller.
LocalizationAnswer Failure(std::string message) {
    LocalizationAnswer answer;
    answer.status = VelaTrackerLocalizationStatus::UnknownError;
    answer.errorMessage = Tessel::Optional<std::string>::CreateSome(std::move(message));
    return answer;
}

// Reads the "blocks" array; false (with `problem`) when a block is malformed.
bool ReadBlocks(simdjson::dom::array blocks, std::vector<VelaTrackerBlockInstance>& instances, std::string& problem) {
    for (simdjson::dom::element block : blocks) {
        std::string_view id, name;
        simdjson::dom::array pose;
        if (block["blockId"].get(id) || block["name"].get(name) || block["pose"].get(pose)) {
            problem = "a block without blockId, name or pose";
            return false;
        }
        Matrix44F matrix;
        std::size_t index = 0;
        for (simdjson::dom::element value : pose) {
            double number = 0;
            // A number beyond float range would become infinite in the pose: refused like a non-number.
            if (index >= 16 || value.get(number) || !std::isfinite(static_cast<float>(number))) {
                problem = "a block pose that is not 16 finite numbers";
                return false;
            }
            matrix.data[index++] = static_cast<float>(number);
        }
        if (index != 16) {
            problem = "a block pose that is not 16 finite numbers";
            return false;
        }
        if (!IsRigidTransform(matrix)) {
            problem = "a block pose that is not a rotation and a translation";
            return false;
        }
        instances.emplace_back(std::string(id), std::string(name), matrix);
    }
    return true;
}

}  // namespace

// Kept apart from DoubleText because widening changes the text: 0.1f gives "0.1" here, but as a
// double it would give "0.10000000149011612". The format ignores the locale, so the decimal sign
// is a point and cannot be mistaken for Join's comma.
std::string LocalizationExchange::FloatText(float value) { return fmt::format("{}", value); }

std::string LocalizationExchange::DoubleText(double value) { return fmt::format("{}", value); }

Tessel::Optional<std::string> LocalizationExchange::EndpointOf(std::string_view serverAddress) {
    if (serverAddress.size() <= HttpsPrefix.size() || serverAddress.substr(0, HttpsPrefix.size()) != HttpsPrefix) {
        return Tessel::Optional<std::string>::CreateNone();
    }
    std::string address(serverAddress);
    if (address.back() == '/') address.pop_back();
    return Tessel::Optional<std::string>::CreateSome(address + "/localize");
}

Tessel::Optional<std::string> LocalizationExchange::FieldsProblem(const LocalizationRequestFields& fields) {
    const auto problem = [](std::string text) { return Tessel::Optional<std::string>::CreateSome(std::move(text)); };
    if (!std::isfinite(fields.frameTimestamp)) return problem("the frame timestamp is not a finite number");
    if (fields.imageWidth < 1 || fields.imageHeight < 1) {
        return problem(fmt::format("the image size {}x{} is not positive", fields.imageWidth, fields.imageHeight));
    }
    if (!Finite(fields.focalLength) || fields.focalLength.x < 0 || fields.focalLength.y < 0) {
        return problem(fmt::format("the focal length {},{} is not a finite number of 0 or more", fields.focalLength.x,
                                   fields.focalLength.y));
    }
    if ((fields.focalLength.x == 0) != (fields.focalLength.y == 0)) {
        return problem(fmt::format("the focal length {},{} is known on one axis only", fields.focalLength.x,
                                   fields.focalLength.y));
    }
    if (!Finite(fields.principalPoint)) {
        return problem(fmt::format("the principal point {},{} is not a finite number", fields.principalPoint.x,
                                   fields.principalPoint.y));
    }
    if ((fields.principalPoint.x == 0) != (fields.principalPoint.y == 0)) {
        return problem(fmt::format("the principal point {},{} is known on one axis only", fields.principalPoint.x,
                                   fields.principalPoint.y));
    }
    const int rotation = fields.imageRotation;
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270 && rotation != -90) {
        return problem(fmt::format("the image rotation {} is not 0, 90, 180, 270 or -90 degrees", rotation));
    }
    if (fields.cameraPose.OnSome() && !Finite(fields.cameraPose.Value())) {
        return problem("the camera pose is not a finite number");
    }
    if (fields.cameraPose.OnSome() && !IsUnitRotation(fields.cameraPose.Value().rotation)) {
        return problem(fmt::format("the camera rotation is not of length 1 (within {})", UnitRotationTolerance));
    }
    if (fields.accelerometer.OnSome()) {
        const AccelerometerResult& a = fields.accelerometer.Value();
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z) || !std::isfinite(a.timestamp)) {
            return problem("the accelerometer reading is not a finite number");
        }
    }
    if (fields.location.OnSome()) {
        const LocationResult& l = fields.location.Value();
        if (!(l.latitude >= -90 && l.latitude <= 90 && l.longitude >= -180 && l.longitude <= 180)) {
            return problem(fmt::format("the location {},{} is off the earth", l.latitude, l.longitude));
        }
        if (!std::isfinite(l.altitude) || !std::isfinite(l.horizontalAccuracy) || !std::isfinite(l.verticalAccuracy)) {
            return problem("the location's altitude or accuracy is not a finite number");
        }
    }
    return {};
}

std::vector<std::pair<std::string, std::string>> LocalizationExchange::TextFields(
    const LocalizationRequestFields& fields, const std::string& timestamp) {
    std::vector<std::pair<std::string, std::string>> text;
    text.emplace_back("apiKey", fields.apiKey);
    text.emplace_back("appId", fields.appId);
    text.emplace_back("frameTimestamp", DoubleText(fields.frameTimestamp));
    text.emplace_back("imageWidth", std::to_string(fields.imageWidth));
    text.emplace_back("imageHeight", std::to_string(fields.imageHeight));
    // An unknown focal length or principal point is left out rather than sent as a value: the service
    // decides what it can do without one.
    if (fields.focalLength != glm::vec2(0.0f)) {
        text.emplace_back("focalLength", Join({FloatText(fields.focalLength.x), FloatText(fields.focalLength.y)}));
    }
    if (fields.principalPoint != glm::vec2(0.0f)) {
        text.emplace_back("principalPoint",
                          Join({FloatText(fields.principalPoint.x), FloatText(fields.principalPoint.y)}));
    }
    text.emplace_back("imageRotation", std::to_string(fields.imageRotation));
    if (fields.trackingStatus.OnSome() && fields.cameraPose.OnSome()) {
        text.emplace_back("trackingStatus", ToString(fields.trackingStatus.Value()));
        text.emplace_back("cameraPose", PoseText(fields.cameraPose.Value()));
    }
    text.emplace_back("message", fields.message);
    text.emplace_back("allowNonTfsRemote", fields.allowNonTfsRemote ? "true" : "false");
    if (fields.accelerometer.OnSome()) {
        const AccelerometerResult& a = fields.accelerometer.Value();
        text.emplace_back("accelerometer",
                          Join({FloatText(a.x), FloatText(a.y), FloatText(a.z), DoubleText(a.timestamp)}));
    }
    if (fields.location.OnSome()) {
        const LocationResult& l = fields.location.Value();
        text.emplace_back("location", Join({DoubleText(l.latitude), DoubleText(l.longitude), DoubleText(l.altitude),
                                            DoubleText(l.horizontalAccuracy), DoubleText(l.verticalAccuracy)}));
    }
    const std::string_view image =
        fields.image ? std::string_view(reinterpret_cast<const char*>(fields.image->data()), fields.image->size())
                     : std::string_view();
    text.emplace_back("imageDigest", Vela::Sha256Hex(image));
    text.emplace_back("timestamp", timestamp);
    return text;
}

Engine::MultipartForm LocalizationExchange::BuildForm(const LocalizationRequestFields& fields, std::string_view secret,
                                                      const std::string& timestamp) {
    const auto text = TextFields(fields, timestamp);
    Engine::MultipartForm form;
    for (const auto& [name, value] : text) form.AddText(name, value);
    form.AddText("signature", Vela::RequestSignature(text, secret));
    std::string image;
    if (fields.image) image.assign(fields.image->begin(), fields.image->end());
    form.AddFile("image", std::move(image), "image.jpg", "image/jpeg");
    form.AddFile("---", std::string(), "---.dat", "application/octet-stream");
    return form;
}

// Uses the wall clock, since the value must mean something to another machine; a steady clock has
// an arbitrary starting point.
std::string LocalizationExchange::CurrentTimestamp() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Messages follow one pattern: for a status of 400 or more an unusable body is reported as "HTTP
// 503" or the like, otherwise the text says what the body lacked. A body with a known status is
// used even on an HTTP error.
LocalizationAnswer LocalizationExchange::ParseAnswer(long httpStatus, std::string_view body) {
    const std::string httpText = fmt::format("HTTP {}", httpStatus);
    if (body.empty()) return Failure(httpStatus >= 400 ? httpText : "empty answer");
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // This parse overload copies the body into a padded buffer when needed, so the caller's view
    // needs no spare bytes after its end.
    if (parser.parse(body.data(), body.size()).get(root) || !root.is_object()) {
        return Failure(httpStatus >= 400 ? httpText : "answer is not a JSON object");
    }
    std::string_view statusName;
    if (root["status"].get(statusName)) return Failure(httpStatus >= 400 ? httpText : "answer without status");
    const auto status = ParseVelaTrackerLocalizationStatus(statusName);
    if (!status) return Failure(fmt::format("unknown status {}", statusName));

    LocalizationAnswer answer;
    answer.status = *status;
    std::string_view errorMessage;
    // get returns zero on success, so the negation means the member is there and is a string. The
    // service's own message wins over the HTTP text.
    if (!root["errorMessage"].get(errorMessage)) {
        answer.errorMessage = Tessel::Optional<std::string>::CreateSome(std::string(errorMessage));
    } else if (httpStatus >= 400) {
        answer.errorMessage = Tessel::Optional<std::string>::CreateSome(httpText);
    }
    // Optional extras: a missing, wrongly typed or non-finite duration is ignored and does not
    // spoil the answer. The same holds for a bad extraInfo.
    double calculation = 0;
    if (!root["calculationDuration"].get(calculation) && std::isfinite(calculation)) {
        answer.calculationDuration = Tessel::Optional<double>::CreateSome(calculation);
    }
    std::string_view extraInfo;
    if (!root["extraInfo"].get(extraInfo)) answer.extraInfo = std::string(extraInfo);
    // Missing blocks are accepted, but one malformed block rejects the whole answer. Blocks that
    // come with a status other than Found are kept as well.
    simdjson::dom::array blocks;
    if (!root["blocks"].get(blocks)) {
        std::string problem;
        if (!ReadBlocks(blocks, answer.instances, problem)) return Failure("answer with " + problem);
    }
    // An answer may only claim Found with a block to place.
    if (answer.status == VelaTrackerLocalizationStatus::Found && answer.instances.empty()) {
        return Failure("Found answer without blocks");
    }
    return answer;
}

}  // namespace Tessel::AR
