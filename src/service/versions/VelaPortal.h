// VelaPortal: the three process-wide version-name tables — localization services ("cls"), block
// storage services ("armap") and map blocks ("product") — fetched from the version-table host of the
// settings given once each while they succeed. A table that failed stays empty, so the next preparation tries again.
// Thread affinity: main thread (the tables are read and filled there).
#pragma once

#include "primitives/Optional.h"
#include "service/NetworkSettings.h"
#include "service/versions/VersionMapper.h"

#include <functional>

namespace Tessel::Vela::Service {

class VelaPortal {
public:
    using TableCallback = std::function<void(Optional<VersionMapper>)>;

    static Optional<VersionMapper>& CLSMapper();
    static Optional<VersionMapper>& BlocksMapper();
    static Optional<VersionMapper>& BlockMapper();

    static void GetCLSTable(const NetworkSettings& settings, TableCallback callback);
    static void GetBlocksTable(const NetworkSettings& settings, TableCallback callback);
    static void GetBlockTable(const NetworkSettings& settings, TableCallback callback);

    // The table text as a mapper: a JSON object whose members are all strings. Throws
    // std::runtime_error (with the reason) for anything else.
    static VersionMapper DecodeTable(std::string_view text, std::string prefix, std::string unmapPrefix);

    // Empties the three tables (a fresh process, for tests).
    static void Clear();

private:
    static void GetTable(const NetworkSettings& settings, const char* name, const char* prefix, const char* unmapPrefix,
                         Optional<VersionMapper>& holder, TableCallback callback);
};

}  // namespace Tessel::Vela::Service
