// Settings of the Vela tracker (VelaTrackerFrameFilter): the localization service to ask, the fallback
// options sent with every request, and what the tracker does with answers. Plain values; the tracker
// copies them. No thread affinity.
#pragma once

#include <string>

namespace Tessel::AR {

// The localization service: its server address (https://host[:port][/path]; requests go to
// "<address>/localize"), the account's API key and secret (the secret signs requests and is never
// sent or logged) and the service's app id.
struct VelaLocalizationServiceConfig {
    std::string ServerAddress;
    std::string APIKey;
    std::string APISecret;
    std::string AppID;

    // True when every field the exchange needs is set.
    bool IsComplete() const {
        return !ServerAddress.empty() && !APIKey.empty() && !APISecret.empty() && !AppID.empty();
    }
    bool operator==(const VelaLocalizationServiceConfig&) const = default;
};

// Sent with every request: whether the service may localize frames that do not come from a
// frame-stream recording of the SDK.
struct FallbackOptions {
    bool AllowNonTfsRemote = false;
    bool operator==(const FallbackOptions&) const = default;
};

// EnableLocalization: send frames to the service at all. EnableStabilization: move the map smoothly
// towards each new answer instead of jumping (the first answer after a start or reset always places
// it at once). Always replaced whole.
struct ResultPoseTypeParameters {
    bool EnableLocalization = true;
    bool EnableStabilization = true;
    bool operator==(const ResultPoseTypeParameters&) const = default;
};

}  // namespace Tessel::AR
