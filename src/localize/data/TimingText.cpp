#include "localize/data/TimingText.h"

#include "localize/data/StringExtensions.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace Tessel::Vela::Validation::Data {

namespace {

struct TimingGroup {
    std::string name;
    OrderedDictionary<double> entries;
};

std::size_t LowerCasePrefixLength(std::string_view key) {
    std::size_t length = 0;
    while (length < key.size() && key[length] >= 'a' && key[length] <= 'z') ++length;
    return length;
}

std::string TotalText(const TimingGroup& group, const TimingValueText& value) {
    const double* total = group.entries.Find("Total");
    return total ? value("Total", *total) : std::string("-");
}

}  // namespace

std::string TimingText(const OrderedDictionary<double>& timings, const TimingValueText& value) {
    std::vector<TimingGroup> groups;
    for (const auto& [key, number] : timings) {
        const std::size_t prefix = LowerCasePrefixLength(key);
        if (prefix == 0) continue;
        const std::string groupName = key.substr(0, prefix);
        const std::string entryName = prefix == key.size() ? std::string("Total") : key.substr(prefix);
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const TimingGroup& g) { return g.name == groupName; });
        if (group == groups.end()) group = groups.insert(groups.end(), TimingGroup{groupName, {}});
        group->entries.Set(entryName, number);
    }

    std::string text;
    const TimingGroup* delay = nullptr;
    for (const TimingGroup& group : groups) {
        if (group.name == "delay") {
            delay = &group;
            continue;
        }
        text += fmt::format("{}: {}\n", group.name, TotalText(group, value));
        for (const auto& [name, number] : group.entries) {
            if (name.find("Total") != std::string::npos) continue;
            text += StringExtensions::Indent(fmt::format("{}: {}", name, value(name, number)));
            text += '\n';
        }
    }
    if (delay != nullptr) text += "delay: " + TotalText(*delay, value);
    return text;
}

}  // namespace Tessel::Vela::Validation::Data
