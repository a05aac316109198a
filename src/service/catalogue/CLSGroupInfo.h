// CLSGroupInfo: a service group of the developer centre, as listed with its localization services.
// A plain value.
#pragma once

#include <cstdint>
#include <string>

namespace Tessel::Vela::Service {

struct CLSGroupInfo {
    std::string Name;
    bool IsTrail = false;  // a trial group
    std::int32_t QPS = 0;  // requests per second granted
    std::string ID;
    std::int32_t Status = 0;
    std::int64_t Created = 0;  // creation time as sent by the server

    // Status 0, 1 or 2.
    bool Accessible() const;
    std::string StatusString() const;
    bool IsIDEqual(const CLSGroupInfo& other) const { return ID == other.ID; }
    // Newer first: 1 when this one was created earlier than `other`, 0 when at the same time, else -1.
    int CompareTo(const CLSGroupInfo& other) const;

    bool operator==(const CLSGroupInfo&) const = default;
};

}  // namespace Tessel::Vela::Service
