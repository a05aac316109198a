#include "regress/HistoryJson.h"

#include "base/JsonWriter.h"
#include "regress/detail/OptionalNumber.h"

namespace Tessel::Vela::Regress {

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
    detail::WriteOptionalNumber(json, "medianPositionCm", run.medianPositionCm);
    detail::WriteOptionalNumber(json, "p90PositionCm", run.p90PositionCm);
    detail::WriteOptionalNumber(json, "medianRotationDegrees", run.medianRotationDegrees);
    detail::WriteOptionalNumber(json, "medianResponseMs", run.medianResponseMs);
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
