#include "ar/recording/FrameStreamSidecar.h"

#include "base/AtomicFile.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

namespace Tessel::AR {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

SidecarError WrongType(const std::string& path, const char* expected) {
    return SidecarError(fmt::format("sidecar member {} is not {}", path, expected));
}

bool Present(const element& object, std::string_view key, element& out) {
    auto found = object.at_key(key);
    if (found.error() != simdjson::SUCCESS) return false;
    out = found.value_unsafe();
    return out.type() != element_type::NULL_VALUE;
}

double Number(const element& value, const std::string& path) {
    if (value.type() == element_type::DOUBLE) return value.get_double().value_unsafe();
    if (value.type() == element_type::INT64) return static_cast<double>(value.get_int64().value_unsafe());
    if (value.type() == element_type::UINT64) return static_cast<double>(value.get_uint64().value_unsafe());
    throw WrongType(path, "a number");
}

double NumberMember(const element& object, std::string_view key, const std::string& path) {
    element value;
    if (!Present(object, key, value)) return 0;  // members missing from a record keep their initial value
    return Number(value, path + "." + std::string(key));
}

// A reading the tracker sends as a float: beyond the float range it would go out as infinity.
float FloatMember(const element& object, std::string_view key, const std::string& path) {
    const double number = NumberMember(object, key, path);
    if (!(std::fabs(number) <= std::numeric_limits<float>::max())) {
        throw SidecarError(fmt::format("sidecar member {}.{} is {}, beyond the range of a float", path, key, number));
    }
    return static_cast<float>(number);
}

// A latitude (limit 90) or longitude (limit 180): a fix off the earth is no fix.
double DegreesMember(const element& object, std::string_view key, const std::string& path, double limit) {
    const double degrees = NumberMember(object, key, path);
    if (!(degrees >= -limit && degrees <= limit)) {
        throw SidecarError(
            fmt::format("sidecar member {}.{} is {}, not from -{} to {} degrees", path, key, degrees, limit, limit));
    }
    return degrees;
}

Tessel::Optional<std::string> StringMember(const element& object, std::string_view key, const std::string& path) {
    element value;
    if (!Present(object, key, value)) return {};
    if (value.type() != element_type::STRING) throw WrongType(path + "." + std::string(key), "a string");
    return std::string(value.get_string().value_unsafe());
}

void RequireObject(const element& value, const std::string& path) {
    if (value.type() != element_type::OBJECT) throw WrongType(path, "an object");
}

SensorReadings ReadEntry(const element& entry, const std::string& path) {
    RequireObject(entry, path);
    SensorReadings readings;
    readings.frameTimestamp = NumberMember(entry, "frameTimestamp", path);
    element value;
    if (Present(entry, "accelerometer", value)) {
        const std::string at = path + ".accelerometer";
        RequireObject(value, at);
        AccelerometerResult result;
        result.x = FloatMember(value, "x", at);
        result.y = FloatMember(value, "y", at);
        result.z = FloatMember(value, "z", at);
        result.timestamp = NumberMember(value, "timestamp", at);
        readings.accelerometer = result;
    }
    if (Present(entry, "location", value)) {
        const std::string at = path + ".location";
        RequireObject(value, at);
        LocationResult result;
        result.latitude = DegreesMember(value, "latitude", at, 90);
        result.longitude = DegreesMember(value, "longitude", at, 180);
        result.altitude = NumberMember(value, "altitude", at);
        result.horizontalAccuracy = NumberMember(value, "horizontalAccuracy", at);
        result.verticalAccuracy = NumberMember(value, "verticalAccuracy", at);
        result.hasAltitude = result.hasHorizontalAccuracy = result.hasVerticalAccuracy = true;
        readings.location = result;
    }
    return readings;
}

}  // namespace

std::filesystem::path FrameStreamSidecar::PathFor(const std::filesystem::path& streamPath) {
    return std::filesystem::path(streamPath.string() + ".json");
}

FrameStreamSidecar FrameStreamSidecar::Load(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw std::filesystem::filesystem_error("frame-stream sidecar not found", path,
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    }
    std::string reason;
    const auto text = Engine::ReadFile(path, &reason);
    if (!text) throw SidecarError(fmt::format("sidecar '{}' cannot be read: {}", path.string(), reason));
    try {
        return Parse(*text);
    } catch (const SidecarError& e) {
        throw SidecarError(fmt::format("sidecar '{}': {}", path.string(), e.what()));
    }
}

FrameStreamSidecar FrameStreamSidecar::Parse(std::string_view json) {
    // Also keeps the null pointer of an empty view away from the parser's copy.
    if (json.empty()) throw SidecarError("not valid JSON: the text is empty");
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(json);
    element root;
    if (const auto error = parser.parse(padded).get(root); error != simdjson::SUCCESS) {
        throw SidecarError(fmt::format("not valid JSON: {}", simdjson::error_message(error)));
    }
    RequireObject(root, "(root)");
    FrameStreamSidecar sidecar;
    element member;
    if (Present(root, "application", member)) {
        RequireObject(member, "application");
        sidecar.platform = StringMember(member, "platform", "application");
    }
    if (Present(root, "device", member)) {
        RequireObject(member, "device");
        sidecar.vioDevice = StringMember(member, "vioDevice", "device");
    }
    if (Present(root, "deviceInput", member)) {
        if (member.type() != element_type::ARRAY) throw WrongType("deviceInput", "an array");
        std::size_t index = 0;
        const simdjson::dom::array entries = member.get_array().value_unsafe();
        for (element entry : entries) {
            sidecar.entries.push_back(ReadEntry(entry, fmt::format("deviceInput[{}]", index++)));
        }
    }
    std::stable_sort(
        sidecar.entries.begin(), sidecar.entries.end(),
        [](const SensorReadings& a, const SensorReadings& b) { return a.frameTimestamp < b.frameTimestamp; });
    return sidecar;
}

const SensorReadings* FrameStreamSidecar::ReadingsFor(double frameTimestamp) const {
    const auto after =
        std::upper_bound(entries.begin(), entries.end(), frameTimestamp,
                         [](double time, const SensorReadings& entry) { return time < entry.frameTimestamp; });
    if (after == entries.begin()) return nullptr;
    return &*(after - 1);
}

}  // namespace Tessel::AR
