/*
 * Matches an address from left to right against the expected scheme, label and domain, and returns
 * the whole input at the first part that does not fit.
 */
#include "localize/Util.h"

namespace Tessel::Vela::Validation::Util {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string ServerSuffix(std::string_view address, std::string_view localizationDomain) {
    constexpr std::string_view scheme = "https://";
    if (!address.starts_with(scheme)) return std::string(address);
    const std::string_view rest = address.substr(scheme.size());

    // The API label: "cls", an optional "v", decimal digits, "-api".
    if (!rest.starts_with("cls")) return std::string(address);
    std::size_t end = 3;
    // From here `end` marks how much of the label has matched: for "clsv2-api" it is 4 after the
    // "v", 5 after the digit and 9 after "-api". Having no digits is accepted too.
    if (end < rest.size() && rest[end] == 'v') ++end;
    while (end < rest.size() && IsDigit(rest[end])) ++end;
    if (rest.substr(end, 4) != "-api") return std::string(address);
    end += 4;
    const std::string_view label = rest.substr(0, end);

    const std::string domain = "." + std::string(localizationDomain);
    // substr shortens its result when the address ends early, so a truncated domain simply
    // compares unequal.
    if (rest.substr(end, domain.size()) != domain) return std::string(address);
    const std::string_view remainder = rest.substr(end + domain.size());
    return "<" + std::string(label) + ">" + std::string(remainder);
}

}  // namespace Tessel::Vela::Validation::Util
