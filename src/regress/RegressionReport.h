// What a regression run found: per recording its answers (status, response time and, with ground
// truth, pose error per answer), the spreads, the thumbnails of its worst answers, and the gates that
// failed; for the run the gates it applied and whether all held. Written as report.json
// (regress/ReportJson.h, docs/regression-report.md) and report.html (regress/HtmlReport.h).
// Plain values; thread affinity: none.
#pragma once

#include "localize/WalkPicture.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Vela::Regress {

// The thresholds every recording must meet (each a flag of `regress`), and how much worse than a
// baseline report a recording may become.
struct Gates {
    double minFoundRatio = 0.8;  // Found answers among those the service examined
    double maxMedianPositionCm = 1.0;
    double maxP90PositionCm = 3.0;
    double maxMedianRotationDegrees = 0.2;
    double maxMedianLatencySeconds = 1.0;  // server response time as the client measured it
    // Against a baseline: the found ratio may drop by at most this much, the median position error
    // grow by at most this fraction (and at least 0.5 cm more is always allowed).
    double baselineFoundRatioDrop = 0.1;
    double baselinePositionGrowth = 0.5;
};

// What a recording is expected to do (its "<recording>.expect.json" beside it, all members
// optional): "outcome" "Found" (the default) or "NotFound" (no Found answer at all), and gate
// values of its own ("minFoundRatio", "maxMedianPositionCm", ...) in place of the run's.
struct Expectation {
    bool found = true;
    std::optional<double> minFoundRatio;
    std::optional<double> maxMedianPositionCm;
    std::optional<double> maxP90PositionCm;
    std::optional<double> maxMedianRotationDegrees;
};

struct AnswerPoint {
    std::size_t index = 0;
    std::string status;
    double seconds = 0;  // frame time from the recording's first frame
    double frameTimestamp = 0;
    std::optional<double> responseSeconds;
    std::optional<double> positionCm;  // Found, with ground truth
    std::optional<double> rotationDegrees;
    std::string blockId;  // the first located block (not kept in report.json)
};

struct Spread {
    std::optional<double> median;
    std::optional<double> p90;
    std::optional<double> max;
};

struct Thumbnail {
    std::size_t answer = 0;  // index of the answer
    std::string jpegBase64;  // a small JPEG of the sent frame, so that reports stay whole when merged
    std::string reason;      // "position error 2.31 cm", "NotFound"
};

struct GateFailure {
    std::string recording;
    std::string gate;  // "found-ratio", "median-position", "p90-position", "median-rotation",
                       // "median-latency", "not-found", "replay", "client-pace", "baseline-found-ratio",
                       // "baseline-median-position"
    std::string message;
};

struct RecordingResult {
    std::string name;  // file name, unique in a report
    std::string path;
    Expectation expectation;
    int exitStatus = 0;  // of its replay
    std::string error;   // the replay's message when it failed
    std::vector<AnswerPoint> answers;
    double foundRatio = 0;  // over the examined answers (not WakingUp, pacing or client failures)
    std::size_t found = 0;
    std::size_t examined = 0;
    // Answers the service refused for the client's pace (QpsLimitExceeded, RequestIntervalTooLow):
    // the client's, not the map's, so counted apart and never judged as the map's.
    std::size_t refusedForPace = 0;
    std::optional<double> medianLatencySeconds;
    bool groundTruth = false;
    Spread positionCm;
    Spread rotationDegrees;
    std::vector<Thumbnail> thumbnails;
    std::vector<GateFailure> failures;
    std::optional<Validation::WalkPicture> walk;  // with ground truth: the walk seen from above (RecordingWalk.h)
};

struct Report {
    int version = 1;
    std::string created;  // UTC, ISO 8601
    std::string appId;
    std::string serviceName;    // the service's name in the catalogue, "" when not known
    std::string clientVersion;  // of the toolbox that made the replays
    std::string shard;          // "I/N", or "" for the whole set
    std::string clientFault;    // the simulated client fault, "" for none
    Gates gates;
    std::optional<std::string> baseline;  // the baseline report's path
    std::vector<RecordingResult> recordings;
    std::vector<GateFailure> failures;  // every recording's, in order
    bool passed = true;
};

// The statuses that say the service examined the frame.
bool IsExamined(const std::string& status);
// The statuses that say the service refused the request for the client's pace.
bool IsRefusedForPace(const std::string& status);

}  // namespace Tessel::Vela::Regress
