// Building a result record (Data::ResolveData) from one answer of the Vela tracker. The response's
// input frame and its camera parameters are handles: they are released as soon as their values are
// copied, also when copying fails. Block instances are copied (pose elements in storage order).
// Main thread (where the tracker raises its answers).
#pragma once

#include "ar/tracker/VelaTrackerLocalizationResponse.h"
#include "localize/data/ResolveData.h"

namespace Tessel::Vela::Validation {

// Everything the record takes from the response.
Data::TrackerResponseFacts FactsOfResponse(const AR::VelaTrackerLocalizationResponse& response);

// The record of the response; `device` and `request` are left for the caller. Throws what
// Data::ResolveData throws (extra information that is neither empty nor a JSON object).
Data::ResolveData ResolveDataFromResponse(const AR::VelaTrackerLocalizationResponse& response);

}  // namespace Tessel::Vela::Validation
