#include "service/versions/VersionMapper.h"

namespace Tessel::Vela::Service {

std::string VersionMapper::MapVersionOrDefault(std::string_view v) const {
    if (const auto it = table.find(prefix + std::string(v)); it != table.end()) return it->second;
    if (!unmapPrefix.empty() && v.starts_with(unmapPrefix)) return std::string(v.substr(unmapPrefix.size()));
    return "Unrecognized-" + std::string(v);
}

}  // namespace Tessel::Vela::Service
