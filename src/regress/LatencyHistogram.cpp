#include "regress/LatencyHistogram.h"

#include "localize/Quantile.h"

#include <algorithm>
#include <cmath>

namespace Tessel::Vela::Regress {

namespace {

// The greatest of 1, 2, 2.5, 5 times a power of ten that is at most `value`.
double NiceAtMost(double value) {
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    double nice = power;
    for (const double step : {2.0, 2.5, 5.0, 10.0}) {
        if (step * power <= value * (1 + 1e-12)) nice = step * power;
    }
    return nice;
}

// The least of 1, 2, 2.5, 5 times a power of ten that is at least `value`.
double NiceAtLeast(double value) {
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (step * power >= value * (1 - 1e-12)) return step * power;
    }
    return 10.0 * power;
}

}  // namespace

LatencyHistogram LatencyHistogram::Of(std::vector<double> milliseconds) {
    std::erase_if(milliseconds, [](double v) { return !std::isfinite(v); });
    LatencyHistogram histogram;
    if (milliseconds.empty()) return histogram;
    std::sort(milliseconds.begin(), milliseconds.end());
    const double low = milliseconds.front();
    const double high = milliseconds.back();
    const double range = high - low;
    const double spread =
        Validation::QuantileOfSorted(milliseconds, 0.75) - Validation::QuantileOfSorted(milliseconds, 0.25);
    double width = 2.0 * spread / std::cbrt(static_cast<double>(milliseconds.size()));
    if (range > 0) {
        if (!(width > 0)) width = range / static_cast<double>(MinBins);
        width = std::clamp(width, range / static_cast<double>(MaxBins), range / static_cast<double>(MinBins));
    }
    width = std::max(width, MinWidth);
    // A nice width just below keeps at least MinBins across the range; one above, MaxBins at most.
    width = range > 0 && NiceAtMost(width) >= MinWidth ? NiceAtMost(width) : NiceAtLeast(width);
    // Widening to a nice width may still leave more bins than allowed once the start is rounded down.
    histogram.start = std::floor(low / width) * width;
    while (std::floor((high - histogram.start) / width) + 1 > static_cast<double>(MaxBins)) {
        width = NiceAtLeast(width * 1.01);
        histogram.start = std::floor(low / width) * width;
    }
    histogram.width = width;
    histogram.counts.assign(static_cast<std::size_t>(std::floor((high - histogram.start) / width)) + 1, 0);
    for (const double v : milliseconds) {
        const auto bin = static_cast<std::size_t>(std::floor((v - histogram.start) / width));
        ++histogram.counts[std::min(bin, histogram.counts.size() - 1)];
    }
    return histogram;
}

}  // namespace Tessel::Vela::Regress
