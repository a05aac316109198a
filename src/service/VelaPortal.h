// VelaPortal: the three process-wide version-name tables — localization services ("cls"), block
// storage services ("armap") and map blocks ("product") — fetched from the version-table host once
// each while they succeed. A table that failed stays empty, so the next preparation tries again.
// Thread affinity: main thread (the tables are read and filled there).
#pragma once

#include "primitives/Optional.h"
#include "service/VersionMapper.h"

#include <functional>

namespace Tessel::Vela::Service {

class VelaPortal {
public:
    using TableCallback = std::function<void(Optional<VersionMapper>)>;

    static Optional<VersionMapper>& CLSMapper();
    static Optional<VersionMapper>& BlocksMapper();
    static Optional<VersionMapper>& BlockMapper();

    static void GetCLSTable(TableCallback callback);
    static void GetBlocksTable(TableCallback callback);
    static void GetBlockTable(TableCallback callback);

    // The table text as a mapper: a JSON object whose members are all strings. Throws
    // std::runtime_error (with the reason) for anything else.
    static VersionMapper DecodeTable(std::string_view text, std::string prefix, std::string unmapPrefix);

    // Empties the three tables (a fresh process, for tests).
    static void Clear();

private:
    static void GetTable(const char* name, const char* prefix, const char* unmapPrefix, Optional<VersionMapper>& holder,
                         TableCallback callback);
};

}  // namespace Tessel::Vela::Service
