#include "service/NetworkSettings.h"

#include "base/AtomicFile.h"
#include "base/HttpClient.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <optional>
#include <set>
#include <string>

#include <algorithm>

namespace Tessel::Vela::Service {

namespace {

// True when the text has no space, control character or DEL. The bytes are read as unsigned char
// because a signed char would make UTF-8 bytes negative, and they would then fail the test against
// ' '. An empty text passes, so callers that need a value test for that themselves.
bool IsPlainText(std::string_view text) {
    for (unsigned char c : text) {
        if (c <= ' ' || c == 0x7F) return false;
    }
    return true;
}

// A port number: 1 to 65535, in decimal digits.
bool IsPort(std::string_view text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const int port = std::stoi(std::string(text));
    return port >= 1 && port <= 65535;
}

// An IPv6 address in brackets, "[...]" (the brackets keep its colons apart from a port's).
bool IsBracketedAddress(std::string_view text) {
    return text.size() > 2 && text.front() == '[' && text.back() == ']' &&
           text.substr(1, text.size() - 2).find_first_of("[]") == std::string_view::npos;
}

// Splits "host", "host:port", "[v6]" or "[v6]:port" at the port's colon; a bracketed host takes
// everything up to its closing bracket. False when a bracket is left open or something other than a
// port follows the closing one.
bool SplitHostAndPort(std::string_view text, std::string_view& host, std::optional<std::string_view>& port) {
    std::size_t colon = std::string_view::npos;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return false;
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return false;
            colon = close + 1;
        }
    } else {
        colon = text.rfind(':');
    }
    host = text.substr(0, colon);
    port = colon == std::string_view::npos ? std::nullopt : std::optional(text.substr(colon + 1));
    return host.empty() || host.front() != '[' || IsBracketedAddress(host);
}

// "host" or "host:port" (an IPv6 host in brackets): no scheme, path, query, user information or
// white space.
void CheckHost(std::string_view member, std::string_view text) {
    if (text.empty()) throw NetworkSettingsError(fmt::format("network settings: \"{}\" is empty", member));
    std::string_view host;
    std::optional<std::string_view> port;
    if (!IsPlainText(text) || text.find_first_of("/?#@\\") != std::string_view::npos ||
        !SplitHostAndPort(text, host, port) || host.empty()) {
        throw NetworkSettingsError(fmt::format("network settings: \"{}\" is not a host name: {}", member, text));
    }
    if (port && !IsPort(*port)) {
        throw NetworkSettingsError(
            fmt::format("network settings: \"{}\" has a bad port (1 to 65535): {}", member, text));
    }
}

// "HOST:PORT:ADDRESS:PORT" (HOST and the first PORT may be empty: any; HOST or ADDRESS may be an IPv6
// address in brackets); each port given is 1 to 65535.
bool IsConnectTo(std::string_view entry) {
    // A bracketed HOST reaches to its closing bracket (its colons are the address's), any other to the
    // first colon.
    std::size_t first = entry.find(':');
    if (!entry.empty() && entry.front() == '[') {
        const auto close = entry.find(']');
        if (close == std::string_view::npos || !IsBracketedAddress(entry.substr(0, close + 1))) return false;
        first = close + 1;
        if (first >= entry.size() || entry[first] != ':') return false;
    }
    const auto second = first == std::string_view::npos ? first : entry.find(':', first + 1);
    const auto last = entry.rfind(':');
    if (second == std::string_view::npos || last <= second) return false;
    const std::string_view fromPort = entry.substr(first + 1, second - first - 1);
    const std::string_view address = entry.substr(second + 1, last - second - 1);
    if (address.empty() || (address.front() == '[' && !IsBracketedAddress(address))) return false;
    return (fromPort.empty() || IsPort(fromPort)) && IsPort(entry.substr(last + 1));
}

std::string ReadString(simdjson::dom::element value, std::string_view member) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) {
        throw NetworkSettingsError(fmt::format("network settings: \"{}\" must be a string", member));
    }
    // Copied, because the view points into memory of the parser, which ends with Parse.
    return std::string(text);
}

long ReadSeconds(simdjson::dom::element value, std::string_view member) {
    std::int64_t seconds = 0;
    // The type test comes first, so a text, a fraction such as 1.5 or a number too large for 64
    // bits is refused before the range is looked at. Both 0 and 86400 are accepted.
    if (value.get_int64().get(seconds) != simdjson::SUCCESS || seconds < 0 || seconds > 24 * 3600) {
        throw NetworkSettingsError(
            fmt::format("network settings: \"{}\" must be a whole number of seconds from 0 to 86400", member));
    }
    return static_cast<long>(seconds);
}

std::uint64_t ReadBytes(simdjson::dom::element value, std::string_view member) {
    std::int64_t bytes = 0;
    // 2 to the power of 40, which is 1099511627776 bytes. The value is read as signed so that a
    // negative number reaches the range test and gets the same message as one that is too large.
    constexpr std::int64_t most = 1ll << 40;
    if (value.get_int64().get(bytes) != simdjson::SUCCESS || bytes < 0 || bytes > most) {
        throw NetworkSettingsError(
            fmt::format("network settings: \"{}\" must be a whole number of bytes from 0 to {}", member, most));
    }
    return static_cast<std::uint64_t>(bytes);
}

}  // namespace

// Sets only the hosts and domains; caFile and connectTo stay empty, and the limits keep their
// member initializers.
NetworkSettings NetworkSettings::Defaults() {
    NetworkSettings settings;
    settings.accountPortal = VELA_ACCOUNT_PORTAL_HOST;
    settings.devCenter = VELA_DEVCENTER_HOST;
    settings.anonymousInfo = VELA_ANONYMOUS_INFO_HOST;
    settings.versionTable = VELA_VERSION_TABLE_HOST;
    settings.download = VELA_DOWNLOAD_HOST;
    settings.apiDomainSuffix = VELA_API_DOMAIN_SUFFIX;
    settings.localizationDomain = VELA_LOCALIZATION_DOMAIN;
    return settings;
}

NetworkSettings NetworkSettings::Parse(std::string_view text, const NetworkSettings& base,
                                       const std::filesystem::path& folder) {
    if (text.empty()) throw NetworkSettingsError("network settings: not JSON: the text is empty");
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (const auto error = parser.parse(text.data(), text.size()).get(root); error != simdjson::SUCCESS) {
        throw NetworkSettingsError(fmt::format("network settings: not JSON: {}", simdjson::error_message(error)));
    }
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS) {
        throw NetworkSettingsError("network settings: the top level must be a JSON object");
    }
    NetworkSettings settings = base;
    struct HostMember {
        std::string_view name;
        std::string NetworkSettings::*field;
    };
    static constexpr HostMember hosts[] = {
        {"accountPortal", &NetworkSettings::accountPortal},
        {"devCenter", &NetworkSettings::devCenter},
        {"anonymousInfo", &NetworkSettings::anonymousInfo},
        {"versionTable", &NetworkSettings::versionTable},
        {"download", &NetworkSettings::download},
        {"localizationDomain", &NetworkSettings::localizationDomain},
    };
    std::set<std::string_view> seen;
    for (auto member : object) {
        const std::string_view key = member.key;
        // A member given twice would leave which one holds to the reader: refused.
        if (!seen.insert(key).second) {
            throw NetworkSettingsError(fmt::format("network settings: \"{}\" is given twice", key));
        }
        bool known = false;
        for (const auto& host : hosts) {
            if (key != host.name) continue;
            known = true;
            std::string value = ReadString(member.value, key);
            CheckHost(key, value);
            settings.*host.field = std::move(value);
        }
        if (known) continue;
        if (key == "apiDomainSuffix") {
            std::string value = ReadString(member.value, key);
            if (!IsPlainText(value) || value.find_first_of("/?#@:\\") != std::string::npos) {
                throw NetworkSettingsError(
                    fmt::format("network settings: \"apiDomainSuffix\" is not a domain suffix: {}", value));
            }
            settings.apiDomainSuffix = std::move(value);
        } else if (key == "caFile") {
            std::filesystem::path path = ReadString(member.value, key);
            if (!path.empty() && path.is_relative() && !folder.empty()) path = folder / path;
            if (!path.empty() && !std::filesystem::is_regular_file(path)) {
                throw NetworkSettingsError(
                    fmt::format("network settings: \"caFile\" {} is not a readable file", path.string()));
            }
            settings.caFile = path.string();
        } else if (key == "connectTo") {
            simdjson::dom::array array;
            if (member.value.get_array().get(array) != simdjson::SUCCESS) {
                throw NetworkSettingsError("network settings: \"connectTo\" must be a list of texts");
            }
            settings.connectTo.clear();
            for (auto item : array) {
                std::string entry = ReadString(item, "connectTo");
                if (entry.empty() || !IsPlainText(entry) || !IsConnectTo(entry)) {
                    throw NetworkSettingsError(fmt::format(
                        "network settings: \"connectTo\" entry is not host:port:address:port (ports 1 to 65535): {}",
                        entry));
                }
                settings.connectTo.push_back(std::move(entry));
            }
        } else if (key == "connectTimeout") {
            settings.connectTimeout = ReadSeconds(member.value, key);
        } else if (key == "stallTimeout") {
            settings.stallTimeout = ReadSeconds(member.value, key);
        } else if (key == "deadline") {
            settings.deadline = ReadSeconds(member.value, key);
        } else if (key == "maxAnswerBytes") {
            settings.maxAnswerBytes = ReadBytes(member.value, key);
        } else {
            throw NetworkSettingsError(fmt::format("network settings: unknown member \"{}\"", key));
        }
    }
    return settings;
}

NetworkSettings NetworkSettings::LoadFile(const std::filesystem::path& path, const NetworkSettings& base) {
    std::string reason;
    const auto text = Engine::ReadFile(path, &reason);
    if (!text) throw NetworkSettingsError(fmt::format("network settings: cannot read {}: {}", path.string(), reason));
    // The parent folder is empty for a bare file name such as "net.json"; a relative caFile then
    // stays relative to the working directory.
    return Parse(*text, base, path.parent_path());
}

void NetworkSettings::ConfigureHttpClient() const { Engine::HttpClient::Configure(ToHttpClientSettings()); }

Engine::HttpClientSettings NetworkSettings::ToHttpClientSettings() const {
    // Starts from the client's current settings, because Configure receives a whole record: fields
    // that have no counterpart here keep their present values instead of falling back to defaults.
    Engine::HttpClientSettings http = Engine::HttpClient::settings();
    http.caFile = caFile;
    http.connectTo = connectTo;
    http.connectTimeoutSeconds = connectTimeout;
    http.stallTimeoutSeconds = stallTimeout;
    http.deadlineSeconds = deadline;
    http.maxAnswerBytes = maxAnswerBytes;
    return http;
}

}  // namespace Tessel::Vela::Service
