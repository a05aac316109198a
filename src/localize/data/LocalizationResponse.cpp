#include "localize/data/LocalizationResponse.h"

#include "localize/data/StringExtensions.h"
#include "localize/data/TimingText.h"
#include "localize/json/RecordJsonReader.h"

#include <fmt/format.h>

#include <string_view>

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

}  // namespace

Tessel::Optional<std::string> LocalizationResponse::ParseExtraInfo() {
    if (!extraInfo.empty() && serverResponseDuration.OnSome()) {
        CollectTimings(extraInfo, serverResponseDuration.Value(), extraInfoParsed);
    }
    if (extraInfoParsed.OnNone() || extraInfoParsed.Value().empty()) return Tessel::Optional<std::string>::CreateNone();

    std::string text =
        TimingText(extraInfoParsed.Value(), [](std::string_view, double value) { return FormatF3(value); });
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
