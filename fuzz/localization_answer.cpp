// Feeds arbitrary answers of a localization service to the Vela tracker's answer reader. The first
// byte picks the HTTP status; the rest is the body. Reading never throws, and what it gives is sound:
// a known status, a Found answer with at least one block, finite poses, a finite calculation time.
#include "ar/tracker/LocalizationExchange.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using Tessel::AR::LocalizationExchange;
using Tessel::AR::VelaTrackerLocalizationStatus;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr long statuses[] = {200, 400, 401, 403, 404, 429, 500, 503};
    const long http = statuses[data[0] % (sizeof statuses / sizeof statuses[0])];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto answer = LocalizationExchange::ParseAnswer(http, body);
    if (NameOf(answer.status).empty()) std::abort();
    if (answer.status == VelaTrackerLocalizationStatus::Found && answer.instances.empty()) std::abort();
    if (answer.status == VelaTrackerLocalizationStatus::UnknownError && http == 200 && answer.errorMessage.OnNone() &&
        body.find("UnknownError") == std::string_view::npos) {
        std::abort();  // an unknown error the reader made itself always says why
    }
    for (const auto& instance : answer.instances) {
        for (float value : instance.pose().data) {
            if (!std::isfinite(value)) std::abort();
        }
    }
    if (answer.calculationDuration.OnSome() && !std::isfinite(answer.calculationDuration.Value())) std::abort();
    return 0;
}
