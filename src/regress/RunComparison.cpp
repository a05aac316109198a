#include "regress/RunComparison.h"

#include <fmt/format.h>

#include <map>

namespace Tessel::Vela::Regress {

namespace {

struct Figures {
    double foundRatio = 0;
    std::optional<double> medianPositionCm;
    std::optional<double> p90PositionCm;
    std::optional<double> medianResponseMs;
};

Figures Of(const HistoryRun& run) {
    return {run.foundRatio, run.medianPositionCm, run.p90PositionCm, run.medianResponseMs};
}

Figures Of(const HistoryRecording& recording) {
    return {recording.foundRatio, recording.medianPositionCm, recording.p90PositionCm, recording.medianResponseMs};
}

// Worse: grew (or, with `sign` -1, dropped) by more than `limit`, or known before and unknown after.
FigureChange Change(const char* figure, std::optional<double> before, std::optional<double> after, double limit,
                    double sign) {
    FigureChange change{figure, before, after, false};
    if (before && !after) change.worse = true;
    if (before && after) change.worse = sign * (*after - *before) > limit;
    return change;
}

std::vector<FigureChange> Changes(const Figures& before, const Figures& after, const CompareThresholds& limits) {
    return {
        Change("found ratio", before.foundRatio, after.foundRatio, limits.foundRatioDrop, -1),
        Change("median position", before.medianPositionCm, after.medianPositionCm, limits.medianPositionGrowthCm, 1),
        Change("p90 position", before.p90PositionCm, after.p90PositionCm, limits.p90PositionGrowthCm, 1),
        Change("median response", before.medianResponseMs, after.medianResponseMs, limits.medianResponseGrowthMs, 1)};
}

RecordingChange Judged(std::string name, std::vector<FigureChange> figures) {
    RecordingChange change{std::move(name), true, true, std::move(figures), false};
    for (const FigureChange& figure : change.figures) change.worse = change.worse || figure.worse;
    return change;
}

struct Unit {
    const char* name;
    int digits;
    double limit;
};

Unit UnitOf(const FigureChange& figure, const CompareThresholds& limits) {
    if (figure.figure == "found ratio") return {"", 2, limits.foundRatioDrop};
    if (figure.figure == "median position") return {" cm", 2, limits.medianPositionGrowthCm};
    if (figure.figure == "p90 position") return {" cm", 2, limits.p90PositionGrowthCm};
    return {" ms", 1, limits.medianResponseGrowthMs};
}

std::string Value(const std::optional<double>& value, int digits) {
    return value ? fmt::format("{:.{}f}", *value, digits) : "–";
}

std::string Cell(const FigureChange& figure, const CompareThresholds& limits) {
    const Unit unit = UnitOf(figure, limits);
    std::string text = Value(figure.before, unit.digits) + " → " + Value(figure.after, unit.digits);
    if (figure.before && figure.after) text += fmt::format(" ({:+.{}f})", *figure.after - *figure.before, unit.digits);
    if (figure.worse) text += " !";
    return text;
}

}  // namespace

Comparison CompareRuns(const HistoryRun& before, const HistoryRun& after, const CompareThresholds& thresholds) {
    Comparison comparison;
    comparison.before = before;
    comparison.before.recordings.clear();
    comparison.after = after;
    comparison.after.recordings.clear();
    comparison.thresholds = thresholds;
    comparison.recordings.push_back(Judged("(whole run)", Changes(Of(before), Of(after), thresholds)));
    std::map<std::string, const HistoryRecording*> earlier;
    for (const HistoryRecording& recording : before.recordings) earlier[recording.name] = &recording;
    for (const HistoryRecording& recording : after.recordings) {
        const auto found = earlier.find(recording.name);
        if (found == earlier.end()) {
            comparison.recordings.push_back({recording.name, false, true, {}, false});
            continue;
        }
        comparison.recordings.push_back(Judged(recording.name, Changes(Of(*found->second), Of(recording), thresholds)));
        earlier.erase(found);
    }
    for (const HistoryRecording& recording : before.recordings) {
        if (earlier.contains(recording.name)) comparison.recordings.push_back({recording.name, true, false, {}, false});
    }
    for (const RecordingChange& change : comparison.recordings) comparison.worse = comparison.worse || change.worse;
    return comparison;
}

std::string FormatComparison(const Comparison& c) {
    std::string out = fmt::format("run {} ({}, {}) → run {} ({}, {}), service {}\n", c.before.run, c.before.time,
                                  c.before.passed ? "passed" : "failed", c.after.run, c.after.time,
                                  c.after.passed ? "passed" : "failed", c.after.appId);
    std::size_t width = 9;
    for (const RecordingChange& r : c.recordings) width = std::max(width, r.name.size());
    out += fmt::format("{:<{}}  {:<24}  {:<24}  {:<24}  {}\n", "recording", width, "found ratio", "median cm",
                       "p90 cm", "median ms");
    std::string worse;
    for (const RecordingChange& r : c.recordings) {
        if (!r.inBefore || !r.inAfter) {
            out += fmt::format("{:<{}}  {}\n", r.name, width,
                               r.inAfter ? "only in run " + std::to_string(c.after.run)
                                         : "only in run " + std::to_string(c.before.run));
            continue;
        }
        out += fmt::format("{:<{}}", r.name, width);
        for (const FigureChange& figure : r.figures) {
            out += fmt::format("  {:<24}", Cell(figure, c.thresholds));
            if (!figure.worse) continue;
            const Unit unit = UnitOf(figure, c.thresholds);
            if (!figure.after) {
                worse += fmt::format("worse: {} {}: {}{} before, none now\n", r.name, figure.figure,
                                     Value(figure.before, unit.digits), unit.name);
            } else {
                worse += fmt::format("worse: {} {}: {}{} → {}{} (more than {}{} {})\n", r.name, figure.figure,
                                     Value(figure.before, unit.digits), unit.name, Value(figure.after, unit.digits),
                                     unit.name, Value(unit.limit, unit.digits), unit.name,
                                     figure.figure == "found ratio" ? "lower" : "higher");
            }
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += "\n";
    }
    out += worse.empty() ? "no figure got worse beyond its threshold\n" : worse;
    return out;
}

}  // namespace Tessel::Vela::Regress
