// NetworkSettings: where the service client connects. The host names (account portal, developer
// centre, anonymous service info, version tables, downloads), the API domain suffix of the cloud
// services and the localization service domain come from the build (CMake cache values); a JSON
// settings file given at start-up (--network FILE) can override any of them and add the transport
// settings: an extra certificate authority, curl-style host redirections, time-outs and the overall
// deadline of one exchange.
//
// Settings file: one JSON object, every member optional (a missing member keeps the build's value):
//   {"accountPortal": "host[:port]", "devCenter": ..., "anonymousInfo": ..., "versionTable": ...,
//    "download": ..., "apiDomainSuffix": "-api.vela.example", "localizationDomain": "...",
//    "caFile": "ca.pem", "connectTo": ["host:443:127.0.0.1:8443"],
//    "connectTimeout": 15, "stallTimeout": 60, "deadline": 600, "maxAnswerBytes": 268435456}
// A relative caFile is taken relative to the settings file's folder. An IPv6 host is written in
// brackets ("[::1]:8443", also in connectTo); every port given is 1 to 65535.
//
// A plain value with no process-wide copy: the app reads the file once and hands the settings to the
// clients, requests and tools it composes (each takes them as an argument or member), so two clients
// built with different settings in one process each use their own. The transport part configures the
// engine's one HTTP client (ConfigureHttpClient), which the app does once when it composes a run.
#pragma once

#include "base/HttpClientSettings.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Vela::Service {

// A settings text or file that cannot be used; what() says which member and why.
class NetworkSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NetworkSettings {
    std::string accountPortal;
    std::string devCenter;
    std::string anonymousInfo;
    std::string versionTable;
    std::string download;
    std::string apiDomainSuffix;
    std::string localizationDomain;
    std::string caFile;
    std::vector<std::string> connectTo;
    long connectTimeout = 15;  // seconds
    long stallTimeout = 60;    // seconds without a byte
    long deadline = 600;       // seconds one exchange may take from start to end (0: no limit)
    std::uint64_t maxAnswerBytes = 256ull * 1024 * 1024;  // largest answer body kept (0: no limit)

    // The values of the build.
    static NetworkSettings Defaults();
    // `base` with the members of the JSON object `text` applied. Relative caFile paths are resolved
    // against `folder` when it is not empty. Throws NetworkSettingsError.
    static NetworkSettings Parse(std::string_view text, const NetworkSettings& base = Defaults(),
                                 const std::filesystem::path& folder = {});
    // Parse of a file's content; throws NetworkSettingsError (also when the file cannot be read).
    static NetworkSettings LoadFile(const std::filesystem::path& path, const NetworkSettings& base = Defaults());

    // The engine HTTP client's current settings with the transport part of these.
    Engine::HttpClientSettings ToHttpClientSettings() const;
    // Configures the engine's HTTP client with ToHttpClientSettings(); exchanges started afterwards use it.
    void ConfigureHttpClient() const;
};

}  // namespace Tessel::Vela::Service
