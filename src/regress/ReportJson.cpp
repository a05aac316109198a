#include "regress/ReportJson.h"

#include "base/AtomicFile.h"
#include "base/JsonWriter.h"
#include "regress/RecordingWalk.h"
#include "regress/RegressionGates.h"
#include "regress/detail/OptionalNumber.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>

namespace Tessel::Vela::Regress {

namespace {

using Engine::JsonWriter;
using simdjson::dom::element;
using simdjson::dom::object;

void WriteSpread(JsonWriter& json, const char* key, const Spread& spread) {
    json.Key(key).BeginObject();
    detail::WriteOptionalNumber(json, "median", spread.median);
    detail::WriteOptionalNumber(json, "p90", spread.p90);
    detail::WriteOptionalNumber(json, "max", spread.max);
    json.EndObject();
}

// Shared by a recording's own failures and the report-wide list, so both have one shape.
void WriteFailure(JsonWriter& json, const GateFailure& failure) {
    json.BeginObject();
    json.Key("recording").String(failure.recording);
    json.Key("gate").String(failure.gate);
    json.Key("message").String(failure.message);
    json.EndObject();
}

void WriteRecording(JsonWriter& json, const RecordingResult& recording) {
    json.BeginObject();
    json.Key("name").String(recording.name);
    json.Key("path").String(recording.path);
    json.Key("expectedOutcome").String(recording.expectation.found ? "Found" : "NotFound");
    json.Key("exitStatus").Int(recording.exitStatus);
    if (!recording.error.empty()) json.Key("error").String(recording.error);
    json.Key("answers").Int(static_cast<std::int64_t>(recording.answers.size()));
    json.Key("examined").Int(static_cast<std::int64_t>(recording.examined));
    json.Key("found").Int(static_cast<std::int64_t>(recording.found));
    json.Key("refusedForPace").Int(static_cast<std::int64_t>(recording.refusedForPace));
    json.Key("foundRatio").Double(recording.foundRatio);
    detail::WriteOptionalNumber(json, "medianLatencySeconds", recording.medianLatencySeconds);
    json.Key("groundTruth").Bool(recording.groundTruth);
    WriteSpread(json, "positionCm", recording.positionCm);
    WriteSpread(json, "rotationDegrees", recording.rotationDegrees);
    json.Key("points").BeginArray();
    for (const AnswerPoint& point : recording.answers) {
        json.BeginObject();
        json.Key("index").Int(static_cast<std::int64_t>(point.index));
        json.Key("status").String(point.status);
        json.Key("seconds").Double(point.seconds);
        json.Key("frameTimestamp").Double(point.frameTimestamp);
        detail::WriteOptionalNumber(json, "responseSeconds", point.responseSeconds);
        detail::WriteOptionalNumber(json, "positionCm", point.positionCm);
        detail::WriteOptionalNumber(json, "rotationDegrees", point.rotationDegrees);
        json.EndObject();
    }
    json.EndArray();
    json.Key("thumbnails").BeginArray();
    for (const Thumbnail& thumbnail : recording.thumbnails) {
        json.BeginObject();
        json.Key("answer").Int(static_cast<std::int64_t>(thumbnail.answer));
        json.Key("jpegBase64").String(thumbnail.jpegBase64);
        json.Key("reason").String(thumbnail.reason);
        json.EndObject();
    }
    json.EndArray();
    json.Key("failures").BeginArray();
    for (const GateFailure& failure : recording.failures) WriteFailure(json, failure);
    json.EndArray();
    if (recording.walk) {
        json.Key("walk");
        WriteWalk(json, *recording.walk);
    }
    json.EndObject();
}

// Readers of one member; a missing or mistyped member is a fault of the file.
struct Fields {
    const std::string& file;
    std::string Text(object o, const char* key) const {
        std::string_view value;
        if (o[key].get(value) != simdjson::SUCCESS) Fault(key);
        return std::string(value);
    }
    std::string TextOr(object o, const char* key) const {
        element value;
        if (o[key].get(value) != simdjson::SUCCESS) return {};
        std::string_view text;
        if (value.get(text) != simdjson::SUCCESS) Fault(key);
        return std::string(text);
    }
    double Number(object o, const char* key) const {
        double value = 0;
        if (o[key].get(value) != simdjson::SUCCESS) Fault(key);
        return value;
    }
    // A whole number in [low, high].
    std::int64_t Integer(object o, const char* key, std::int64_t low, std::int64_t high) const {
        std::int64_t value = 0;
        if (o[key].get(value) != simdjson::SUCCESS || value < low || value > high) Fault(key);
        return value;
    }
    std::size_t Count(object o, const char* key) const {
        return static_cast<std::size_t>(Integer(o, key, 0, std::int64_t{1} << 40));
    }
    std::optional<double> Maybe(object o, const char* key) const {
        element value;
        if (o[key].get(value) != simdjson::SUCCESS) Fault(key);
        if (value.is_null()) return std::nullopt;
        double number = 0;
        if (value.get(number) != simdjson::SUCCESS) Fault(key);
        return number;
    }
    Spread SpreadOf(object o, const char* key) const {
        object spread;
        if (o[key].get(spread) != simdjson::SUCCESS) Fault(key);
        return {Maybe(spread, "median"), Maybe(spread, "p90"), Maybe(spread, "max")};
    }
    [[noreturn]] void Fault(const char* key) const {
        throw std::runtime_error(file + ": not a regression report (member \"" + key + "\")");
    }
};

}  // namespace

std::string ReportToJson(const Report& report) {
    JsonWriter json(JsonWriter::Layout::Indented);
    json.BeginObject();
    json.Key("version").Int(report.version);
    json.Key("created").String(report.created);
    json.Key("appId").String(report.appId);
    json.Key("serviceName").String(report.serviceName);
    json.Key("clientVersion").String(report.clientVersion);
    json.Key("shard").String(report.shard);
    json.Key("clientFault").String(report.clientFault);
    json.Key("baseline");
    if (report.baseline) {
        json.String(*report.baseline);
    } else {
        json.Null();
    }
    json.Key("gates").BeginObject();
    json.Key("minFoundRatio").Double(report.gates.minFoundRatio);
    json.Key("maxMedianPositionCm").Double(report.gates.maxMedianPositionCm);
    json.Key("maxP90PositionCm").Double(report.gates.maxP90PositionCm);
    json.Key("maxMedianRotationDegrees").Double(report.gates.maxMedianRotationDegrees);
    json.Key("maxMedianLatencySeconds").Double(report.gates.maxMedianLatencySeconds);
    json.Key("baselineFoundRatioDrop").Double(report.gates.baselineFoundRatioDrop);
    json.Key("baselinePositionGrowth").Double(report.gates.baselinePositionGrowth);
    json.EndObject();
    json.Key("passed").Bool(report.passed);
    json.Key("failures").BeginArray();
    for (const GateFailure& failure : report.failures) WriteFailure(json, failure);
    json.EndArray();
    json.Key("recordings").BeginArray();
    for (const RecordingResult& recording : report.recordings) WriteRecording(json, recording);
    json.EndArray();
    json.EndObject();
    return json.Take();
}

// An unreadable file throws its path with the reason given by ReadFile; faults in the content are
// thrown by ParseReport with the same path in front.
Report ReadReport(const std::filesystem::path& path) {
    std::string reason;
    const std::optional<std::string> text = Engine::ReadFile(path, &reason);
    if (!text) throw std::runtime_error(path.string() + ": " + reason);
    return ParseReport(*text, path.string());
}

Report ParseReport(std::string_view text, const std::string& file) {
    simdjson::dom::parser parser;
    object root;
    if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS)
        throw std::runtime_error(file + ": not JSON");
    const Fields f{file};
    Report report;
    report.version = static_cast<int>(f.Integer(root, "version", 0, 1 << 30));
    if (report.version != 1) throw std::runtime_error(file + ": a report of version " + std::to_string(report.version));
    report.created = f.Text(root, "created");
    report.appId = f.Text(root, "appId");
    report.serviceName = f.TextOr(root, "serviceName");  // absent from the reports of older toolboxes
    report.clientVersion = f.TextOr(root, "clientVersion");
    report.shard = f.Text(root, "shard");
    report.clientFault = f.Text(root, "clientFault");
    element baseline;
    if (root["baseline"].get(baseline) != simdjson::SUCCESS) f.Fault("baseline");
    if (!baseline.is_null()) {
        std::string_view path;
        if (baseline.get(path) != simdjson::SUCCESS) f.Fault("baseline");
        report.baseline = std::string(path);
    }
    object gates;
    if (root["gates"].get(gates) != simdjson::SUCCESS) f.Fault("gates");
    report.gates = {f.Number(gates, "minFoundRatio"),           f.Number(gates, "maxMedianPositionCm"),
                    f.Number(gates, "maxP90PositionCm"),        f.Number(gates, "maxMedianRotationDegrees"),
                    f.Number(gates, "maxMedianLatencySeconds"), f.Number(gates, "baselineFoundRatioDrop"),
                    f.Number(gates, "baselinePositionGrowth")};
    simdjson::dom::array recordings;
    if (root["recordings"].get(recordings) != simdjson::SUCCESS) f.Fault("recordings");
    for (element entry : recordings) {
        object o;
        if (entry.get(o) != simdjson::SUCCESS) f.Fault("recordings");
        RecordingResult recording;
        recording.name = f.Text(o, "name");
        recording.path = f.Text(o, "path");
        recording.expectation.found = f.Text(o, "expectedOutcome") != "NotFound";
        recording.exitStatus = static_cast<int>(f.Integer(o, "exitStatus", -1, 255));
        std::string_view error;
        if (o["error"].get(error) == simdjson::SUCCESS) recording.error = std::string(error);
        recording.examined = f.Count(o, "examined");
        recording.found = f.Count(o, "found");
        if (recording.found > recording.examined) f.Fault("found");
        // Reports written before the count was kept have none.
        if (o["refusedForPace"].error() != simdjson::NO_SUCH_FIELD)
            recording.refusedForPace = f.Count(o, "refusedForPace");
        recording.foundRatio = f.Number(o, "foundRatio");
        recording.medianLatencySeconds = f.Maybe(o, "medianLatencySeconds");
        bool truth = false;
        if (o["groundTruth"].get(truth) != simdjson::SUCCESS) f.Fault("groundTruth");
        recording.groundTruth = truth;
        recording.positionCm = f.SpreadOf(o, "positionCm");
        recording.rotationDegrees = f.SpreadOf(o, "rotationDegrees");
        simdjson::dom::array points, thumbnails, failures;
        if (o["points"].get(points) != simdjson::SUCCESS) f.Fault("points");
        for (element p : points) {
            object point;
            if (p.get(point) != simdjson::SUCCESS) f.Fault("points");
            recording.answers.push_back({f.Count(point, "index"), f.Text(point, "status"), f.Number(point, "seconds"),
                                         f.Number(point, "frameTimestamp"), f.Maybe(point, "responseSeconds"),
                                         f.Maybe(point, "positionCm"), f.Maybe(point, "rotationDegrees")});
        }
        if (o["thumbnails"].get(thumbnails) != simdjson::SUCCESS) f.Fault("thumbnails");
        for (element t : thumbnails) {
            object thumbnail;
            if (t.get(thumbnail) != simdjson::SUCCESS) f.Fault("thumbnails");
            recording.thumbnails.push_back(
                {f.Count(thumbnail, "answer"), f.Text(thumbnail, "jpegBase64"), f.Text(thumbnail, "reason")});
        }
        if (o["failures"].get(failures) != simdjson::SUCCESS) f.Fault("failures");
        for (element x : failures) {
            object failure;
            if (x.get(failure) != simdjson::SUCCESS) f.Fault("failures");
            recording.failures.push_back(
                {f.Text(failure, "recording"), f.Text(failure, "gate"), f.Text(failure, "message")});
        }
        object walk;
        if (o["walk"].get(walk) == simdjson::SUCCESS) recording.walk = ReadWalk(walk, file);
        report.recordings.push_back(std::move(recording));
    }
    Conclude(report);
    return report;
}

// Starts from a copy of the first report, which supplies the version, creation time, gates and
// baseline, and empties its recordings and shard text before joining. With no shards at all, a
// default Report is concluded and returned.
Report MergeReports(const std::vector<Report>& shards) {
    Report merged;
    if (!shards.empty()) {
        merged = shards.front();
        merged.recordings.clear();
        merged.shard.clear();
    }
    // Names taken so far, across all shards. With a.tfs in the first report and a.tfs and b.tfs in
    // the second, the result holds the first report's a.tfs and the second's b.tfs. Paths play no
    // part in this.
    std::set<std::string> seen;
    for (const Report& shard : shards) {
        // Shards of one run: the same service and client setting. Anything else joined would give a
        // verdict about nothing in particular.
        if (shard.appId != merged.appId || shard.clientFault != merged.clientFault) {
            throw std::runtime_error("the reports are not of one run (service " + shard.appId +
                                     " with client fault \"" + shard.clientFault + "\" beside service " + merged.appId +
                                     " with \"" + merged.clientFault + "\")");
        }
        for (const RecordingResult& recording : shard.recordings) {
            if (seen.insert(recording.name).second) merged.recordings.push_back(recording);
        }
    }
    // By name: the order of an unsharded run of one folder, whatever folders the shards ran in.
    std::stable_sort(merged.recordings.begin(), merged.recordings.end(),
                     [](const RecordingResult& a, const RecordingResult& b) { return a.name < b.name; });
    // Needed after the join: the verdict copied from the first report covers that shard alone.
    Conclude(merged);
    return merged;
}

}  // namespace Tessel::Vela::Regress
