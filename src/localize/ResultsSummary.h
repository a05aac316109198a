// ResultsSummary: what a folder of saved localization results says at a glance — how many answers of
// each status, the spread of the server response and calculation times, and which blocks were seen.
// Used by the "results summary" command; written in the record JSON form.
//
// Ownership: a plain value. Thread affinity: none; ForFolder reads files on the calling thread.
#pragma once

#include "localize/data/ResolveData.h"
#include "localize/json/OrderedDictionary.h"
#include "primitives/Optional.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Tessel::Vela::Validation {

// The spread of one duration over the records that report it as a finite number, in seconds. Median and 90th percentile
// interpolate linearly between the two nearest ranks; all four are empty when no record reports it.
struct TimingSummary {
    std::int32_t count = 0;
    Tessel::Optional<double> minimum;
    Tessel::Optional<double> median;
    Tessel::Optional<double> percentile90;
    Tessel::Optional<double> maximum;

    static TimingSummary Of(std::vector<double> seconds);

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("count", self.count);
        visit("minimum", self.minimum);
        visit("median", self.median);
        visit("percentile90", self.percentile90);
        visit("maximum", self.maximum);
    }
};

// A block that answers named, with how many records located it; in order of first appearance.
struct BlockSeen {
    std::string blockId;
    std::string name;
    std::int32_t count = 0;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("blockId", self.blockId);
        visit("name", self.name);
        visit("count", self.count);
    }
};

// A result file of the folder that could not be read or decoded, and why.
struct UnreadableResult {
    std::string file;
    std::string error;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("file", self.file);
        visit("error", self.error);
    }
};

struct ResultsSummary {
    std::string folder;
    std::int32_t records = 0;  // records read
    // Records per status name, in the enumeration's order; "-" counts records without a response.
    Data::OrderedDictionary<std::int32_t> statuses;
    TimingSummary serverResponseDuration;
    TimingSummary serverCalculationDuration;
    std::vector<BlockSeen> blocks;
    std::vector<UnreadableResult> unreadable;
    // Records read whose picture ("<stamp>.png" beside "<stamp>.png.json") is missing or no file.
    std::vector<std::string> withoutPicture;

    // Summarises records already read.
    static ResultsSummary Of(const std::vector<Data::ResolveData>& records);

    // Reads every "*.png.json" file directly in `folder` (by name order) and summarises them; files
    // that cannot be read or decoded are listed in `unreadable`, records whose picture is missing in
    // `withoutPicture`. Throws std::runtime_error when the
    // folder cannot be listed.
    static ResultsSummary ForFolder(const std::filesystem::path& folder);

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("folder", self.folder);
        visit("records", self.records);
        visit("statuses", self.statuses);
        visit("serverResponseDuration", self.serverResponseDuration);
        visit("serverCalculationDuration", self.serverCalculationDuration);
        visit("blocks", self.blocks);
        visit("unreadable", self.unreadable);
        visit("withoutPicture", self.withoutPicture);
    }
};

}  // namespace Tessel::Vela::Validation
