/*
 * Extracts timing numbers from the extra-information text of an answer and renders them, and the
 * answer itself, as readable text. ParseExtraInfo first collects the numbers into the record's own
 * dictionary, then sorts them into groups by key prefix, then prints the groups. The dictionary is
 * a stored field, so the collected numbers, including the computed delay, become part of what is
 * written and compared.
 */
#include "localize/data/LocalizationResponse.h"

#include "localize/data/StringExtensions.h"
#include "localize/json/RecordJsonReader.h"

#include <fmt/format.h>

#include <algorithm>

namespace Tessel::Vela::Validation::Data {

namespace {

std::string FormatF3(double value) { return fmt::format("{:.3f}", value); }

std::string FormatF3(const Tessel::Optional<double>& value) { return value.OnSome() ? FormatF3(value.Value()) : "-"; }

// Adds the number members of the extra-information object to `parsed`; see ParseExtraInfo.
void CollectTimings(const std::string& extraInfo, double responseSeconds,
                    Tessel::Optional<OrderedDictionary<double>>& parsed) {
    simdjson::dom::element root;
    try {
        root = RecordJsonReading::ParseJson(extraInfo);
    } catch (const RecordJsonError&) {
        return;  // not JSON: nothing to take (making a record already rejected such a text)
    }
    simdjson::dom::object object;
    // Valid JSON that is not an object, such as an array, also yields no timings.
    if (root.get(object) != simdjson::SUCCESS) return;
    // Response time is in seconds and the timings are subtracted in milliseconds. A response of
    // 1.5 starts at 1500; "serverTotal" 1200 leaves a delay of 300, and a later "netTotal" 100
    // leaves 200.
    double remaining = responseSeconds * 1000.0;
    for (const auto member : object) {
        double value = 0;
        if (member.key == "rotate" || member.value.get(value) != simdjson::SUCCESS) continue;
        // The dictionary is created at the first number found, so an object without numbers leaves
        // the optional empty.
        if (parsed.OnNone()) parsed = Tessel::Optional<OrderedDictionary<double>>::CreateSome({});
        OrderedDictionary<double>& timings = parsed.Value();
        timings.Set(member.key, value);
        if (member.key.find("Total") != std::string_view::npos) {
            remaining -= value;
            timings.Set("delay", remaining);
        }
    }
}

struct TimingGroup {
    std::string name;
    OrderedDictionary<double> entries;
};

// Compares against the ASCII range, so digits, underscores and non-ASCII bytes end the prefix just
// as capitals do.
std::size_t LowerCasePrefixLength(std::string_view key) {
    std::size_t length = 0;
    while (length < key.size() && key[length] >= 'a' && key[length] <= 'z') ++length;
    return length;
}

std::string GroupHeading(const TimingGroup& group) {
    const double* total = group.entries.Find("Total");
    return fmt::format("{}: {}\n", group.name, total ? FormatF3(*total) : "-");
}

}  // namespace

Tessel::Optional<std::string> LocalizationResponse::ParseExtraInfo() {
    if (!extraInfo.empty() && serverResponseDuration.OnSome()) {
        CollectTimings(extraInfo, serverResponseDuration.Value(), extraInfoParsed);
    }
    // Looks at the dictionary, not at whether anything was collected just now, so entries already
    // in the record are still rendered.
    if (extraInfoParsed.OnNone() || extraInfoParsed.Value().empty()) return Tessel::Optional<std::string>::CreateNone();

    std::vector<TimingGroup> groups;
    for (const auto& [key, value] : extraInfoParsed.Value()) {
        const std::size_t prefix = LowerCasePrefixLength(key);
        // A key such as "Total" has no prefix and gets no line, though its value has already been
        // subtracted from the delay. If every key is skipped, the result holds an empty string.
        if (prefix == 0) continue;
        const std::string groupName = key.substr(0, prefix);
        // "trackingPose" becomes entry "Pose" of group "tracking". Both "tracking" and
        // "trackingTotal" become its "Total", where the later one stays; "delay" likewise becomes
        // the "Total" of its own group.
        const std::string entryName = prefix == key.size() ? std::string("Total") : key.substr(prefix);
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const TimingGroup& g) { return g.name == groupName; });
        // Inserting may move the vector's storage, so the iterator is taken anew from insert.
        // Groups keep the order in which their first key appeared.
        if (group == groups.end()) group = groups.insert(groups.end(), TimingGroup{groupName, {}});
        group->entries.Set(entryName, value);
    }

    std::string text;
    const TimingGroup* delay = nullptr;
    for (const TimingGroup& group : groups) {
        if (group.name == "delay") {
            // The pointer stays valid because the groups no longer change from here on; it lets
            // the delay come last wherever its key stood.
            delay = &group;
            continue;
        }
        text += GroupHeading(group);
        for (const auto& [name, value] : group.entries) {
            // Also leaves out names such as "SubTotal", which the heading does not show either.
            if (name.find("Total") != std::string::npos) continue;
            text += StringExtensions::Indent(fmt::format("{}: {}", name, FormatF3(value)));
            text += '\n';
        }
    }
    if (delay != nullptr) {
        const double* total = delay->entries.Find("Total");
        text += fmt::format("delay: {}", total ? FormatF3(*total) : "-");
    }
    return Tessel::Optional<std::string>::CreateSome(std::move(text));
}

std::string LocalizationResponse::ToString() const {
    std::string text = "Status: " + Tessel::AR::ToString(status);
    text += "\nServer Response (s): " + FormatF3(serverResponseDuration);
    text += "\nServer Calculation (s): " + FormatF3(serverCalculationDuration);
    text += "\nBlock: ";
    if (instances.empty()) {
        text += '-';
    } else {
        text += '\n';
        for (const BlockInstance& instance : instances) text += StringExtensions::Indent(instance.ToString());
    }
    return text;
}

}  // namespace Tessel::Vela::Validation::Data
