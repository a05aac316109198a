// VersionTable: the base of downloadable tool version tables, with the package version parser of the
// service client. A table remembers when it last asked (lastRequest) and whether a fetch runs;
// Update() fetches again at most every 12 hours. A fetch goes to the hosts of the network settings it
// is given. Thread affinity: main thread.
#pragma once

#include "service/NetworkSettings.h"
#include "service/versions/VersionNumber.h"

#include <chrono>
#include <functional>
#include <string_view>

namespace Tessel::Vela::Service {

class VersionTable {
public:
    using Clock = std::chrono::system_clock;

    virtual ~VersionTable() = default;

    // Semantic version text -> major.minor.patch.revision, the revision being the leading number of
    // the build metadata (0 without one). "?.?.?..." gives the largest value in all four components;
    // text that is not a semantic version gives 0.0. Examples: 4.7.0+3479.29312eeb -> 4.7.0.3479,
    // 2.7.0 -> 2.7.0.0, 2.7 -> 0.0.
    static VersionNumber ParsePackageVersion(std::string_view text);

    // Fetches the table unless a fetch runs or less than 12 hours passed since the last request.
    void Update(const NetworkSettings& settings);
    virtual void Get(const NetworkSettings& settings, std::function<void(bool)> callback) = 0;

    bool IsRequesting() const { return isRequesting; }
    Clock::time_point LastRequest() const { return lastRequest; }

    // The clock of every table (system clock by default; tests set their own). An empty function
    // restores the system clock.
    static void SetClock(std::function<Clock::time_point()> clock);
    static Clock::time_point Now();

    static constexpr auto RefreshInterval = std::chrono::hours(12);

protected:
    Clock::time_point lastRequest = Clock::time_point::min();
    bool isRequesting = false;
};

}  // namespace Tessel::Vela::Service
