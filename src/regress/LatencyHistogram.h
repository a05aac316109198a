// LatencyHistogram: bins for the response times of a report that fit the data, in milliseconds. The
// bins start at the fastest answer (rounded down to a whole bin), not at 0, and end with the slowest;
// their width follows the spread (Freedman–Diaconis: twice the interquartile range over the cube root
// of the count), kept to between 5 and 30 bins across the range, rounded to 1, 2, 2.5 or 5 times a
// power of ten and at least 0.1 ms. So a tight cluster around 150 ms gets bins of a millisecond or
// two, and a long tail does not squeeze the body into one bin.
// Pure; thread-safe.
#pragma once

#include <cstddef>
#include <vector>

namespace Tessel::Vela::Regress {

struct LatencyHistogram {
    double start = 0;                 // ms, lower edge of the first bin
    double width = 0;                 // ms
    std::vector<std::size_t> counts;  // one per bin; empty without values

    static constexpr std::size_t MinBins = 5;
    static constexpr std::size_t MaxBins = 30;
    static constexpr double MinWidth = 0.1;

    static LatencyHistogram Of(std::vector<double> milliseconds);
};

}  // namespace Tessel::Vela::Regress
