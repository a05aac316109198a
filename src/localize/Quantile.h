// Quantiles of measured values (response times, pose errors), one rule for every summary that shows
// them: linear interpolation between the two nearest ranks, so the median of an even count is the
// mean of its middle two and the 90th percentile of ten values lies between the 9th and the 10th.
// Plain functions; any thread.
#pragma once

#include <vector>

namespace Tessel::Vela::Validation {

// The value at `fraction` (0..1) of `sorted`, which is in ascending order and not empty.
double QuantileOfSorted(const std::vector<double>& sorted, double fraction);

// The middle value of `values` (not empty); for an even count the mean of the middle two, written as
// that mean (the value QuantileOfSorted gives for 0.5, up to the last bit of rounding).
double Median(std::vector<double> values);

}  // namespace Tessel::Vela::Validation
