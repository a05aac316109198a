// LocalizationResponse: what the localization service answered — the status, the located blocks, the
// server timings, an error text and the raw extra-information text with the timing numbers taken from
// it. A plain record of a result record; the owner owns it. No thread affinity.
#pragma once

#include "ar/tracker/VelaTrackerLocalizationStatus.h"
#include "localize/data/BlockInstance.h"
#include "localize/json/OrderedDictionary.h"
#include "primitives/Optional.h"

#include <string>
#include <vector>

namespace Tessel::Vela::Validation::Data {

struct LocalizationResponse {
    Tessel::AR::VelaTrackerLocalizationStatus status = Tessel::AR::VelaTrackerLocalizationStatus::UnknownError;
    std::vector<BlockInstance> instances;
    Tessel::Optional<double> serverResponseDuration;     // seconds
    Tessel::Optional<double> serverCalculationDuration;  // seconds
    Tessel::Optional<std::string> errorMessage;
    std::string extraInfo;  // a JSON object text, possibly empty
    Tessel::Optional<OrderedDictionary<double>> extraInfoParsed;

    // Takes the timing numbers out of `extraInfo` into `extraInfoParsed` and returns their text.
    //
    // Only when `extraInfo` is not empty and `serverResponseDuration` holds: every number member of its
    // top-level object except "rotate", in text order, is set in `extraInfoParsed`; each key containing
    // "Total" is also subtracted from the response time in milliseconds, and the remainder is kept as
    // "delay" (placed at the first "Total" key, updated by later ones). A text that is not a JSON object
    // parses nothing.
    //
    // The text is TimingText's (TimingText.h: groups by the keys' leading lower-case letters, "delay"
    // last) with every number fixed-point with three decimals. Empty when `extraInfoParsed` is empty.
    Tessel::Optional<std::string> ParseExtraInfo();

    // "Status: ..." NL "Server Response (s): ..." NL "Server Calculation (s): ..." NL "Block: " then "-"
    // or NL and each block's text, indented, one after the other.
    std::string ToString() const;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("status", self.status);
        visit("instances", self.instances);
        visit("serverResponseDuration", self.serverResponseDuration);
        visit("serverCalculationDuration", self.serverCalculationDuration);
        visit("errorMessage", self.errorMessage);
        visit("extraInfo", self.extraInfo);
        visit("extraInfoParsed", self.extraInfoParsed);
    }

    bool operator==(const LocalizationResponse&) const = default;
};

}  // namespace Tessel::Vela::Validation::Data
