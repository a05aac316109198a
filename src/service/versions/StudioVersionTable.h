// StudioVersionTable: the version table of the desktop authoring tool (Vela Studio), downloaded from
// the download host. It names the latest tool version with its change log and, per service version,
// the lowest tool version that supports it; the service versions that this tool (CurrentVersion) is
// too old for are "blocked". Only the authoring tool's use of the library consults it.
//
// A failed fetch sets lastRequest back so that Update() retries after about 9 h 10 min (download
// failure) or 9 h 30 min (bad data) instead of 12 h.
// Ownership: one process-wide instance (Instance()). Thread affinity: main thread.
#pragma once

#include "base/Version.h"
#include "primitives/Optional.h"
#include "service/versions/VersionTable.h"

#include <map>
#include <string>
#include <vector>

namespace Tessel::Vela::Service {

class StudioVersionTable : public VersionTable {
public:
    static StudioVersionTable& Instance();

    // The authoring tool's own version.
    static constexpr const char* CurrentVersionString = Build::VersionText;
    const VersionNumber CurrentVersion = ParsePackageVersion(CurrentVersionString);

    Optional<std::string> LatestVersionString;
    Optional<VersionNumber> LatestVersion;
    std::map<std::string, std::string> ChangeLog;  // "zh" and "en"
    std::vector<std::string> BlockedCLSVersions;
    std::vector<std::string> BlockedBlocksVersions;

    // Downloads and decodes the table; callback(true) on success.
    void Get(const NetworkSettings& settings, std::function<void(bool)> callback) override;
    // Applies the table text; throws std::exception ("invalid data", or the JSON reader's message) and
    // then keeps the previous state.
    void Decode(const std::string& bytes);

    bool IsCLSBlocked(const std::string& version) const { return IsVersionBlocked(version, BlockedCLSVersions); }
    bool IsBlocksBlocked(const std::string& version) const { return IsVersionBlocked(version, BlockedBlocksVersions); }
    // True when `list` holds exactly `version`, or `version` is a dotted version and some dotted
    // entry of `list` is not greater than it.
    static bool IsVersionBlocked(const std::string& version, const std::vector<std::string>& list);

    // The table's address: "https://" + download host + "/files/velastudio".
    static std::string Url(const NetworkSettings& settings);

    // Back to the state at process start (for tests).
    void Reset();

private:
    StudioVersionTable() = default;
};

}  // namespace Tessel::Vela::Service
