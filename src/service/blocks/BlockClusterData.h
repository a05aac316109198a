// BlockClusterData: one map unit behind a service, as the map block listing describes it — the shell
// (which block storage service holds it, its uuid, kind and version name), its block (map id, name,
// modification time) and its tiles (one per block of a merged cluster). Plain values.
#pragma once

#include "primitives/Optional.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tessel::Vela::Service {

enum class ShellType : std::int32_t { Block = 0, MergedCluster = 1 };

struct ShellData {
    std::string AppID;
    std::string ID;
    std::string TrajectoryUrl;
    Optional<std::string> Meta;
    ShellType Type = ShellType::Block;
    std::string Version;
};

struct BlockData {
    std::string ID;
    std::string Name;
    std::string Timestamp;  // UTC "yyyy-MM-ddTHH:mm:ssZ"

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("id", self.ID);
        visit("name", self.Name);
        visit("timestamp", self.Timestamp);
    }
};

struct TileFileData {
    std::string ID;
    std::string UUID;
    std::string TvmUrl;
    std::string TrajectoryUrl;
};

struct TileData {
    BlockData Block;
    TileFileData Tile;

    // Written flat: the block, then the tile file's members.
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("block", self.Block);
        visit("id", self.Tile.ID);
        visit("uuid", self.Tile.UUID);
        visit("tvmUrl", self.Tile.TvmUrl);
        visit("trajectoryUrl", self.Tile.TrajectoryUrl);
    }
};

struct BlockClusterData {
    ShellData Shell;
    BlockData Block;
    std::vector<TileData> Tiles;
};

// Milliseconds since 1970-01-01T00:00:00Z as UTC "yyyy-MM-ddTHH:mm:ssZ" (0 -> 1970-01-01T00:00:00Z).
std::string FormatBlockTimestamp(std::int64_t milliseconds);

}  // namespace Tessel::Vela::Service
