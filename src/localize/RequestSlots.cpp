#include "localize/RequestSlots.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

namespace Tessel::Vela::Validation {

std::optional<RequestShare> RequestShare::Parse(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view digits, int& value) {
        if (digits.empty() || digits.size() > 6) return false;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size();
    };
    RequestShare share;
    if (!number(text.substr(0, slash), share.index) || !number(text.substr(slash + 1), share.count)) {
        return std::nullopt;
    }
    if (share.count < 1 || share.index < 1 || share.index > share.count) return std::nullopt;
    return share;
}

RequestSlots::RequestSlots(double requestsPerSecond, double minimumGapSeconds, RequestShare value)
    : minimumGap(std::max(minimumGapSeconds, 0.0)), share(value) {
    if (requestsPerSecond > 0) slotSeconds = 1.0 / (Headroom * requestsPerSecond);
    if (minimumGapSeconds > 0) slotSeconds = std::max(slotSeconds, minimumGapSeconds * GapMargin);
}

double RequestSlots::NextStart(double now) const {
    if (!Limited() || share.count == 1) return now;
    const double count = share.count;
    const double owned = share.index - 1;
    // The slots of this replay are k = owned + count * m; the first whose start is not before now.
    const double m = std::ceil((now / slotSeconds - owned) / count);
    return (owned + count * m) * slotSeconds;
}

double RequestSlots::Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace Tessel::Vela::Validation
