// WalkPicture: the walk of a recording seen from above, so that a map builder sees where in the room
// localization fails — the camera's true path, each answer as a point where the camera stood when its
// frame was taken, coloured by the answer's status and, for a Found one, by how far it put the map
// from the truth, and the block's tags as short strokes along their walls. The model only: the report
// (regress/HtmlReport) and the desk replay's view (desktop) each draw it their own way.
//
// Coordinates are the block's frame seen from above: `x` is the frame's x, `z` its z (in synthetic
// worlds the map's +x points east and +z north), metres. `min`/`max` enclose everything with a margin.
// Plain values; thread affinity: none.
#pragma once

#include "ar/tracker/VelaTrackerLocalizationStatus.h"
#include "ar/synth/SyntheticTags.h"
#include "engine/render/Color.h"
#include "localize/PoseError.h"

#include <optional>
#include <string>
#include <vector>

namespace Tessel::Vela::Validation {

struct WalkPoint {
    float x = 0;
    float z = 0;
    bool operator==(const WalkPoint&) const = default;
};

// Where a Found answer's error turns the point from good to fair and from fair to bad (centimetres);
// the defaults are the regression gates' median and 90th percentile limits.
struct WalkThresholds {
    double goodCm = 1.0;
    double fairCm = 3.0;
};

struct WalkAnswer {
    std::size_t index = 0;  // of the answer in its replay
    double frameTimestamp = 0;
    WalkPoint at;  // the true camera position at the answer's frame
    AR::VelaTrackerLocalizationStatus status = AR::VelaTrackerLocalizationStatus::UnknownError;
    std::optional<double> positionCm;  // Found, with ground truth
    Engine::Color colour;
};

struct WalkTag {
    int id = 0;
    WalkPoint centre;
    WalkPoint from, to;  // the ends of the tag's black square seen from above
    WalkPoint facing;    // unit direction into the room, from above
};

struct WalkPicture {
    std::vector<WalkPoint> path;  // the camera's true positions, in frame order (at most MaxPathPoints)
    std::vector<WalkAnswer> answers;
    std::vector<WalkTag> tags;
    WalkPoint min, max;

    static constexpr std::size_t MaxPathPoints = 1000;

    // What the picture is made from: the answers with their frames, in replay order.
    struct AnswerInput {
        std::size_t index = 0;
        double frameTimestamp = 0;
        AR::VelaTrackerLocalizationStatus status = AR::VelaTrackerLocalizationStatus::UnknownError;
        std::optional<double> positionCm;
    };
    // Answers whose frames have no ground truth are left out; tags may be empty (no tag map known).
    static WalkPicture Of(const GroundTruthTrack& truth, const std::vector<AnswerInput>& answers,
                          const std::vector<AR::Synth::SyntheticTag>& tags, const WalkThresholds& thresholds = {});

    // Found green, amber or red by its error; NotFound dark grey; WakingUp light blue; the service's
    // limits and time-outs violet; errors black.
    static Engine::Color ColourOf(AR::VelaTrackerLocalizationStatus status, std::optional<double> positionCm,
                                  const WalkThresholds& thresholds = {});
    // "#rrggbb".
    static std::string Hex(const Engine::Color& colour);
};

}  // namespace Tessel::Vela::Validation
