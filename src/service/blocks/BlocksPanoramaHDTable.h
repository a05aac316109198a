// BlocksPanoramaHDTable: the process-wide list of block storage services (app ids) that offer
// high-definition panoramas, fetched from the developer centre of the settings given (every Get
// fetches anew).
// Ownership: one instance (Instance()). Thread affinity: main thread.
#pragma once

#include "primitives/Optional.h"
#include "service/NetworkSettings.h"

#include <functional>
#include <string>
#include <vector>

namespace Tessel::Vela::Service {

class BlocksPanoramaHDTable {
public:
    static BlocksPanoramaHDTable& Instance();

    // Any answer stores its ids and gives true; no answer sets the failure mark and gives false.
    void Get(const NetworkSettings& settings, std::function<void(bool)> callback);
    // Whether `appId` is listed when the list holds ids; unknown (empty) when the list is missing or
    // empty after a failed fetch; otherwise false.
    Optional<bool> IsBlocksPanoramaHD(const std::string& appId) const;

    const Optional<std::vector<std::string>>& List() const { return list; }
    bool Failed() const { return failed; }
    void Reset();

private:
    BlocksPanoramaHDTable() = default;
    Optional<std::vector<std::string>> list;
    bool failed = false;
};

}  // namespace Tessel::Vela::Service
