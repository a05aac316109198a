// BlockClusterBuilder: turns the wire records of the map lists and block information answers into
// BlockClusterData. Tiles of a merged cluster are put in cluster order: the entry named first by the
// cluster array comes first, the others follow by creation time, earlier first. An unknown block type
// throws UnsupportedBlockType. Pure functions (they read the process-wide "product" version table).
#pragma once

#include "service/blocks/BlockClusterData.h"
#include "service/blocks/BlockResults.h"

#include <stdexcept>
#include <string>

namespace Tessel::Vela::Service {

class UnsupportedBlockType : public std::runtime_error {
public:
    explicit UnsupportedBlockType(const std::string& type);
};

class BlockClusterBuilder {
public:
    // A map of the API version 2 list of a localization service.
    static BlockClusterData FromCLSBlock(const CLSBlockEntry& entry);
    // A map of the API version 3+ list (L) completed by its block information (R).
    static BlockClusterData FromCLSMap(const CLSMapV3& listEntry, const BlockInfo& info);
    // A block of a block storage service from its block information.
    static BlockClusterData FromBlockInfo(const BlockInfo& info);

    // The ids of a cluster member text: the JSON array wrapped as {"Blocks": array}; an empty text
    // gives none. Throws for text that is not such an array.
    static std::vector<std::string> ClusterIds(const std::string& cluster);
};

}  // namespace Tessel::Vela::Service
