#include "regress/HistoryJson.h"

#include "base/JsonWriter.h"

namespace Tessel::Vela::Regress {

namespace {

void Maybe(Engine::JsonWriter& json, const char* key, const std::optional<double>& value) {
    json.Key(key);
    if (value) {
        json.Double(*value);
    } else {
        json.Null();
    }
}

}  // namespace

std::string HistoryRunToJson(const HistoryRun& run) {
    Engine::JsonWriter json(Engine::JsonWriter::Layout::Compact);
    json.BeginObject();
    json.Key("run").Int(run.run);
    json.Key("time").String(run.time);
    json.Key("appId").String(run.appId);
    json.Key("serviceName").String(run.serviceName);
    json.Key("clientVersion").String(run.clientVersion);
    json.Key("shard").String(run.shard);
    json.Key("clientFault").String(run.clientFault);
    json.Key("verdict").String(run.passed ? "passed" : "failed");
    json.Key("recordings").Int(run.recordingCount);
    json.Key("examined").Int(run.examined);
    json.Key("found").Int(run.found);
    json.Key("foundRatio").Double(run.foundRatio);
    Maybe(json, "medianPositionCm", run.medianPositionCm);
    Maybe(json, "p90PositionCm", run.p90PositionCm);
    Maybe(json, "medianRotationDegrees", run.medianRotationDegrees);
    Maybe(json, "medianResponseMs", run.medianResponseMs);
    json.Key("failedGates").BeginArray();
    for (const GateFailure& failure : run.failures) {
        json.BeginObject();
        json.Key("recording").String(failure.recording);
        json.Key("gate").String(failure.gate);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Take();
}

}  // namespace Tessel::Vela::Regress
