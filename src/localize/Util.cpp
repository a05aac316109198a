#include "localize/Util.h"

#include <mutex>

#ifndef VELA_LOCALIZATION_DOMAIN
#error "VELA_LOCALIZATION_DOMAIN comes from the vela_build_settings target"
#endif

namespace Tessel::Vela::Validation::Util {

namespace {

std::mutex domainMutex;

std::string& Domain() {
    static std::string domain = VELA_LOCALIZATION_DOMAIN;
    return domain;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string LocalizationDomain() {
    std::lock_guard lock(domainMutex);
    return Domain();
}

void SetLocalizationDomain(std::string_view domain) {
    std::lock_guard lock(domainMutex);
    Domain() = std::string(domain);
}

std::string ServerSuffix(std::string_view address) {
    constexpr std::string_view scheme = "https://";
    if (!address.starts_with(scheme)) return std::string(address);
    const std::string_view rest = address.substr(scheme.size());

    // The API label: "cls", an optional "v", decimal digits, "-api".
    if (!rest.starts_with("cls")) return std::string(address);
    std::size_t end = 3;
    if (end < rest.size() && rest[end] == 'v') ++end;
    while (end < rest.size() && IsDigit(rest[end])) ++end;
    if (rest.substr(end, 4) != "-api") return std::string(address);
    end += 4;
    const std::string_view label = rest.substr(0, end);

    const std::string domain = "." + LocalizationDomain();
    if (rest.substr(end, domain.size()) != domain) return std::string(address);
    const std::string_view remainder = rest.substr(end + domain.size());
    return "<" + std::string(label) + ">" + std::string(remainder);
}

}  // namespace Tessel::Vela::Validation::Util
