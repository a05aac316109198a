#include "regress/ResultTable.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace Tessel::Vela::Regress {

namespace {

// A missing value shows as "-"; 1.234 with 2 digits shows as "1.23".
std::string Value(const std::optional<double>& value, int digits) {
    return value ? fmt::format("{:.{}f}", *value, digits) : std::string("-");
}

// Joins the failed gates with commas after "FAIL". The text has no fixed width, which is why it is
// the last column.
std::string Verdict(const RecordingResult& recording) {
    if (recording.failures.empty()) return "pass";
    std::string gates;
    for (const GateFailure& failure : recording.failures) {
        if (!gates.empty()) gates += ",";
        gates += failure.gate;
    }
    return "FAIL " + gates;
}

}  // namespace

std::string FormatTable(const Report& report) {
    std::size_t nameWidth = 9;
    for (const RecordingResult& recording : report.recordings) nameWidth = std::max(nameWidth, recording.name.size());
    std::string text =
        fmt::format("{:<{}}  {:>8}  {:>6}  {:>8}  {:>8}  {:>8}  {:>9}  {:>9}  {}\n", "recording", nameWidth, "expected",
                    "found", "ratio", "med cm", "p90 cm", "med deg", "med ms", "verdict");
    for (const RecordingResult& recording : report.recordings) {
        const std::optional<double> latencyMs = recording.medianLatencySeconds
                                                    ? std::optional<double>(*recording.medianLatencySeconds * 1000.0)
                                                    : std::nullopt;
        text += fmt::format("{:<{}}  {:>8}  {:>6}  {:>8.2f}  {:>8}  {:>8}  {:>9}  {:>9}  {}\n", recording.name,
                            nameWidth, recording.expectation.found ? "Found" : "NotFound",
                            fmt::format("{}/{}", recording.found, recording.examined), recording.foundRatio,
                            Value(recording.positionCm.median, 2), Value(recording.positionCm.p90, 2),
                            Value(recording.rotationDegrees.median, 3), Value(latencyMs, 1), Verdict(recording));
    }
    for (const GateFailure& failure : report.failures) {
        text += fmt::format("gate {} failed for {}: {}\n", failure.gate, failure.recording, failure.message);
    }
    std::size_t refused = 0;
    for (const RecordingResult& recording : report.recordings) refused += recording.refusedForPace;
    if (refused > 0) {
        text += fmt::format(
            "{} answers refused for the client's pace (QpsLimitExceeded, RequestIntervalTooLow): the client's, not "
            "the map's\n",
            refused);
    }
    text += report.passed ? fmt::format("passed: every gate holds for {} recordings\n", report.recordings.size())
                          : fmt::format("failed: {} gate(s) do not hold\n", report.failures.size());
    return text;
}

std::string ProgressBar(std::size_t done, std::size_t total, const RecordingResult& last, int width) {
    // Rounds down, so the bar fills up only at the end: 3 of 5 at width 24 is 14.4, giving 14 '#'
    // and 10 '-'. A total of 0 counts as complete and avoids dividing by zero. done must not
    // exceed total, since the remainder becomes a string length.
    const int filled =
        total == 0
            ? width
            : static_cast<int>(static_cast<double>(width) * static_cast<double>(done) / static_cast<double>(total));
    return fmt::format("[{}{}] {:>3}/{}  {} {}", std::string(static_cast<std::size_t>(filled), '#'),
                       std::string(static_cast<std::size_t>(width - filled), '-'), done, total, last.name,
                       last.failures.empty() ? "pass" : "FAIL");
}

}  // namespace Tessel::Vela::Regress
