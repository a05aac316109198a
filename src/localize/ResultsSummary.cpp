#include "localize/ResultsSummary.h"

#include "base/AtomicFile.h"
#include "localize/Quantile.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace Tessel::Vela::Validation {

TimingSummary TimingSummary::Of(std::vector<double> seconds) {
    // A record may hold "NaN" for a duration: it is no timing, and it would break the sort.
    std::erase_if(seconds, [](double value) { return !std::isfinite(value); });
    TimingSummary summary;
    summary.count = static_cast<std::int32_t>(seconds.size());
    if (seconds.empty()) return summary;
    std::sort(seconds.begin(), seconds.end());
    summary.minimum = Tessel::Optional<double>::CreateSome(seconds.front());
    summary.median = Tessel::Optional<double>::CreateSome(QuantileOfSorted(seconds, 0.5));
    summary.percentile90 = Tessel::Optional<double>::CreateSome(QuantileOfSorted(seconds, 0.9));
    summary.maximum = Tessel::Optional<double>::CreateSome(seconds.back());
    return summary;
}

ResultsSummary ResultsSummary::Of(const std::vector<Data::ResolveData>& records) {
    ResultsSummary summary;
    summary.records = static_cast<std::int32_t>(records.size());

    // One counter per named status, indexed by the status's numeric value. A value outside the
    // name table fails the range check below and is counted by its text instead.
    std::vector<std::int32_t> perStatus(AR::VelaTrackerLocalizationStatusNames.size(), 0);
    std::int32_t withoutResponse = 0;
    std::vector<double> response;
    std::vector<double> calculation;
    for (const Data::ResolveData& record : records) {
        if (!record.response) {
            ++withoutResponse;
            continue;
        }
        const Data::LocalizationResponse& answer = *record.response;
        const auto status = static_cast<std::size_t>(answer.status);
        if (status < perStatus.size()) {
            ++perStatus[status];
        } else {
            const std::string name = AR::ToString(answer.status);
            // Find gives null for a text not met before, so its count starts at 1.
            const std::int32_t* seen = summary.statuses.Find(name);
            summary.statuses.Set(name, seen ? *seen + 1 : 1);
        }
        // Each duration is optional on its own, so the two timing counts can differ from each
        // other and from the number of records.
        if (answer.serverResponseDuration.OnSome()) response.push_back(answer.serverResponseDuration.Value());
        if (answer.serverCalculationDuration.OnSome()) calculation.push_back(answer.serverCalculationDuration.Value());
        for (const Data::BlockInstance& instance : answer.instances) {
            // Identifier and name must both match: the same identifier under two names yields two
            // entries.
            auto block = std::find_if(summary.blocks.begin(), summary.blocks.end(), [&](const BlockSeen& b) {
                return b.blockId == instance.blockId && b.name == instance.name;
            });
            if (block == summary.blocks.end()) {
                // The new entry starts at 0 because the increment below serves new and known
                // blocks alike. Taking the iterator from insert matters, since growing the vector
                // invalidates older ones.
                block = summary.blocks.insert(summary.blocks.end(), BlockSeen{instance.blockId, instance.name, 0});
            }
            ++block->count;
        }
    }

    // Named statuses first, in enumeration order, then values without a name as they came.
    Data::OrderedDictionary<std::int32_t> ordered;
    // Statuses that never occurred are left out rather than written as 0.
    for (std::size_t i = 0; i < perStatus.size(); ++i) {
        if (perStatus[i] > 0) ordered.Set(AR::VelaTrackerLocalizationStatusNames[i], perStatus[i]);
    }
    for (const auto& [name, count] : summary.statuses) ordered.Set(name, count);
    if (withoutResponse > 0) ordered.Set("-", withoutResponse);
    summary.statuses = std::move(ordered);

    summary.serverResponseDuration = TimingSummary::Of(std::move(response));
    summary.serverCalculationDuration = TimingSummary::Of(std::move(calculation));
    return summary;
}

ResultsSummary ResultsSummary::ForFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.ends_with(".png.json") && !it->is_directory(error)) files.push_back(it->path());
    }
    if (error) throw std::runtime_error("cannot list the folder '" + folder.string() + "': " + error.message());
    std::sort(files.begin(), files.end());

    std::vector<Data::ResolveData> records;
    std::vector<UnreadableResult> unreadable;
    std::vector<std::string> withoutPicture;
    for (const auto& file : files) {
        std::string reason;
        const auto text = Engine::ReadFile(file, &reason);
        if (!text) {
            unreadable.push_back({file.filename().string(), reason});
            continue;
        }
        try {
            records.push_back(Data::FromRecordJson<Data::ResolveData>(*text));
        } catch (const Data::RecordJsonError& decodeError) {
            unreadable.push_back({file.filename().string(), decodeError.what()});
            continue;
        }
        std::filesystem::path picture = file;
        picture.replace_extension();  // "<stamp>.png.json" -> "<stamp>.png"
        if (!std::filesystem::is_regular_file(picture, error)) withoutPicture.push_back(file.filename().string());
    }
    ResultsSummary summary = Of(records);
    summary.folder = folder.string();
    summary.unreadable = std::move(unreadable);
    summary.withoutPicture = std::move(withoutPicture);
    return summary;
}

}  // namespace Tessel::Vela::Validation
