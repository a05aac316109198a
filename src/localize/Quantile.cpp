#include "localize/Quantile.h"

#include <cmath>

namespace Tessel::Vela::Validation {

double QuantileOfSorted(const std::vector<double>& sorted, double fraction) {
    const double rank = fraction * static_cast<double>(sorted.size() - 1);
    const auto lower = static_cast<std::size_t>(std::floor(rank));
    const auto upper = static_cast<std::size_t>(std::ceil(rank));
    return sorted[lower] + (sorted[upper] - sorted[lower]) * (rank - static_cast<double>(lower));
}

}  // namespace Tessel::Vela::Validation
