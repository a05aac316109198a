// VersionMapper: turns a service's version text into its display name through a version-name table
// fetched from the version-table host (see VelaPortal). A plain value.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace Tessel::Vela::Service {

class VersionMapper {
public:
    VersionMapper() = default;
    VersionMapper(std::map<std::string, std::string> table, std::string prefix, std::string unmapPrefix)
        : table(std::move(table)), prefix(std::move(prefix)), unmapPrefix(std::move(unmapPrefix)) {}

    // The table entry of prefix + v; else v without unmapPrefix when it begins with it; else
    // "Unrecognized-" followed by v.
    std::string MapVersionOrDefault(std::string_view v) const;

    const std::map<std::string, std::string>& Table() const { return table; }
    const std::string& Prefix() const { return prefix; }
    const std::string& UnmapPrefix() const { return unmapPrefix; }

    bool operator==(const VersionMapper&) const = default;

private:
    std::map<std::string, std::string> table;
    std::string prefix;
    std::string unmapPrefix;
};

}  // namespace Tessel::Vela::Service
