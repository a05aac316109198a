#include "regress/RegressionGates.h"

#include "base/AtomicFile.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <stdexcept>

namespace Tessel::Vela::Regress {

// ReadReplay counts by this test, and the page script in HtmlReport.cpp repeats the same two
// statuses for its latency chart; the two must change together.
bool IsExamined(const std::string& status) { return status == "Found" || status == "NotFound"; }

bool IsRefusedForPace(const std::string& status) {
    return status == "QpsLimitExceeded" || status == "RequestIntervalTooLow";
}

namespace {

// A member that may be missing; one that is there must be a number of at least 0.
std::optional<double> OptionalNumber(simdjson::dom::object object, const char* key, const std::string& file) {
    // Absence is told apart from a wrong type: a missing member leaves the run's threshold in
    // force, while null, a string or a negative number throws.
    if (object[key].error() == simdjson::NO_SUCH_FIELD) return std::nullopt;
    double value = 0;
    if (object[key].get(value) != simdjson::SUCCESS || !(value >= 0)) {
        throw std::runtime_error(file + ": \"" + key + "\" must be a number of at least 0");
    }
    return value;
}

}  // namespace

Expectation ReadExpectation(const std::filesystem::path& recording) {
    // The suffix is added to the full name: a.tfs has a.tfs.expect.json beside it.
    const std::filesystem::path path = recording.string() + ".expect.json";
    if (!std::filesystem::exists(path)) return {};
    std::string reason;
    const std::optional<std::string> text = Engine::ReadFile(path, &reason);
    // A file that exists but cannot be read is an error; falling back to the default would
    // silently drop its own thresholds.
    if (!text) throw std::runtime_error(path.string() + ": " + reason);
    return ParseExpectation(*text, path.string());
}

Expectation ParseExpectation(std::string_view text, const std::string& file) {
    const std::string& path = file;
    Expectation expectation;
    // The parser owns the memory that object and outcome point into, so it has to outlive both.
    simdjson::dom::parser parser;
    simdjson::dom::object object;
    if (parser.parse(text.data(), text.size()).get(object) != simdjson::SUCCESS) {
        throw std::runtime_error(path + ": not a JSON object");
    }
    // Stays "Found" when the member is missing. The comparison below is exact, so "found" is
    // refused.
    std::string_view outcome = "Found";
    if (object["outcome"].error() != simdjson::NO_SUCH_FIELD && object["outcome"].get(outcome) != simdjson::SUCCESS) {
        throw std::runtime_error(path + ": \"outcome\" must be \"Found\" or \"NotFound\"");
    }
    if (outcome != "Found" && outcome != "NotFound") {
        throw std::runtime_error(path + ": \"outcome\" must be \"Found\" or \"NotFound\", not " + std::string(outcome));
    }
    expectation.found = outcome == "Found";
    expectation.minFoundRatio = OptionalNumber(object, "minFoundRatio", path);
    expectation.maxMedianPositionCm = OptionalNumber(object, "maxMedianPositionCm", path);
    expectation.maxP90PositionCm = OptionalNumber(object, "maxP90PositionCm", path);
    expectation.maxMedianRotationDegrees = OptionalNumber(object, "maxMedianRotationDegrees", path);
    return expectation;
}

std::vector<GateFailure> EvaluateGates(const RecordingResult& result, const Gates& gates,
                                       const RecordingResult* baseline) {
    std::vector<GateFailure> failures;
    const auto fail = [&](const char* gate, std::string message) {
        failures.push_back({result.name, gate, std::move(message)});
    };
    if (result.exitStatus != 0) {
        fail("replay", fmt::format("the replay failed (status {}): {}", result.exitStatus, result.error));
        return failures;
    }
    if (result.examined == 0 && result.refusedForPace > 0) {
        // Nothing was judged of the map: the client went too fast for the service.
        fail("client-pace", fmt::format("the service refused {} requests for the client's pace and examined none",
                                        result.refusedForPace));
        return failures;
    }
    const Expectation& expect = result.expectation;
    if (!expect.found) {
        if (result.found > 0) fail("not-found", fmt::format("{} Found answers where none is expected", result.found));
        if (result.examined == 0) fail("not-found", "the service examined no frame, so nothing shows it finds none");
        return failures;
    }
    const double minFound = expect.minFoundRatio.value_or(gates.minFoundRatio);
    if (result.examined == 0 || result.foundRatio < minFound) {
        fail("found-ratio", fmt::format("found ratio {:.2f} of {} examined answers, below {:.2f}", result.foundRatio,
                                        result.examined, minFound));
    }
    if (result.groundTruth) {
        const auto over = [&](const char* gate, const char* what, const std::optional<double>& value, double limit,
                              const char* unit) {
            if (value && *value > limit)
                fail(gate, fmt::format("{} {:.3f} {} above {:.3f} {}", what, *value, unit, limit, unit));
        };
        over("median-position", "median position error", result.positionCm.median,
             expect.maxMedianPositionCm.value_or(gates.maxMedianPositionCm), "cm");
        over("p90-position", "90th percentile position error", result.positionCm.p90,
             expect.maxP90PositionCm.value_or(gates.maxP90PositionCm), "cm");
        over("median-rotation", "median rotation error", result.rotationDegrees.median,
             expect.maxMedianRotationDegrees.value_or(gates.maxMedianRotationDegrees), "°");
    }
    if (result.medianLatencySeconds && *result.medianLatencySeconds > gates.maxMedianLatencySeconds) {
        fail("median-latency",
             fmt::format("median response time {:.1f} ms above {:.1f} ms", *result.medianLatencySeconds * 1000.0,
                         gates.maxMedianLatencySeconds * 1000.0));
    }
    if (baseline != nullptr && baseline->exitStatus == 0) {
        if (result.foundRatio < baseline->foundRatio - gates.baselineFoundRatioDrop) {
            fail("baseline-found-ratio",
                 fmt::format("found ratio {:.2f}, the baseline had {:.2f}", result.foundRatio, baseline->foundRatio));
        }
        if (result.positionCm.median && baseline->positionCm.median) {
            const double allowed = *baseline->positionCm.median +
                                   std::max(0.5, *baseline->positionCm.median * gates.baselinePositionGrowth);
            if (*result.positionCm.median > allowed) {
                fail("baseline-median-position",
                     fmt::format("median position error {:.3f} cm, the baseline had {:.3f} cm",
                                 *result.positionCm.median, *baseline->positionCm.median));
            }
        }
    }
    return failures;
}

void Conclude(Report& report) {
    // Clearing first lets this run again on the same report without doubling entries. A report
    // with no recordings passes.
    report.failures.clear();
    for (const RecordingResult& recording : report.recordings) {
        report.failures.insert(report.failures.end(), recording.failures.begin(), recording.failures.end());
    }
    report.passed = report.failures.empty();
}

}  // namespace Tessel::Vela::Regress
