#include "service/blocks/BlockClusterBuilder.h"

#include "base/Log.h"
#include "service/Json/JsonFields.h"
#include "service/versions/VelaPortal.h"

#include <algorithm>
#include <ctime>

namespace Tessel::Vela::Service {

namespace {

std::string MapBlockVersion(const std::string& version) {
    return VelaPortal::BlockMapper().ValueOrDefault(VersionMapper()).MapVersionOrDefault(version);
}

// Cluster order: the entry whose auxiliaryId is the cluster's first id, then by creation time.
template <class Entry, class Created>
std::vector<const Entry*> ClusterOrder(const std::vector<Entry>& entries, const std::string& cluster, Created created) {
    const auto ids = BlockClusterBuilder::ClusterIds(cluster);
    std::vector<const Entry*> ordered;
    for (const auto& entry : entries) ordered.push_back(&entry);
    const std::string* first = ids.empty() ? nullptr : &ids.front();
    std::stable_sort(ordered.begin(), ordered.end(), [&](const Entry* a, const Entry* b) {
        const bool aFirst = first != nullptr && a->auxiliaryId == *first;
        const bool bFirst = first != nullptr && b->auxiliaryId == *first;
        if (aFirst != bFirst) return aFirst;
        if (aFirst) return false;
        return created(*a) < created(*b);
    });
    return ordered;
}

}  // namespace

UnsupportedBlockType::UnsupportedBlockType(const std::string& type)
    : std::runtime_error("Unsupported block type：" + type + ", please upgrade Vela Studio!") {}

std::string FormatBlockTimestamp(std::int64_t milliseconds) {
    std::int64_t seconds = milliseconds / 1000;
    if (milliseconds % 1000 < 0) --seconds;  // floor for times before 1970
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (gmtime_r(&time, &utc) == nullptr) return "1970-01-01T00:00:00Z";
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::vector<std::string> BlockClusterBuilder::ClusterIds(const std::string& cluster) {
    if (cluster.empty()) return {};
    Tessel::Vela::Service::ClusterIds ids;
    Json::DecodeObject("{\"Blocks\":" + cluster + "}", ids);
    return ids.Blocks;
}

BlockClusterData BlockClusterBuilder::FromCLSBlock(const CLSBlockEntry& entry) {
    BlockClusterData data;
    data.Shell.AppID = entry.spatialMapAppId;
    data.Shell.ID = entry.mapId;
    data.Shell.Type = ShellType::Block;
    data.Block = BlockData{entry.mapId, entry.name, FormatBlockTimestamp(entry.modified)};
    TileData tile;
    tile.Block = data.Block;
    tile.Tile.ID = entry.auxiliaryId;
    tile.Tile.TvmUrl = entry.tvmUrl;
    data.Tiles.push_back(std::move(tile));
    return data;
}

BlockClusterData BlockClusterBuilder::FromCLSMap(const CLSMapV3& l, const BlockInfo& r) {
    BlockClusterData data;
    data.Shell.AppID = l.spatialmapAppId;
    data.Shell.ID = l.blockUuid;
    data.Shell.TrajectoryUrl = r.panoPosesUrl;
    data.Shell.Version = MapBlockVersion(l.mapVersion);
    data.Block = BlockData{l.blockMapId, l.blockName, FormatBlockTimestamp(l.blockModified)};
    if (l.type == "block") {
        data.Shell.Type = ShellType::Block;
        TileData tile;
        tile.Block = data.Block;
        tile.Tile = TileFileData{l.auxiliaryId, l.blockUuid, l.tvmUrl, r.panoPosesUrl};
        data.Tiles.push_back(std::move(tile));
    } else if (l.type == "merged-cluster") {
        data.Shell.Type = ShellType::MergedCluster;
        data.Shell.Meta = l.meta;
        for (const CLSClusterMapV3* c :
             ClusterOrder(l.clusterMaps, l.cluster, [](const auto& e) { return e.blockCreated; })) {
            TileData tile;
            tile.Block = BlockData{c->blockMapId, c->blockName, FormatBlockTimestamp(c->blockModified)};
            tile.Tile.ID = c->auxiliaryId;
            tile.Tile.TvmUrl = c->tvmUrl;
            const auto match = std::find_if(r.clusterMaps.begin(), r.clusterMaps.end(),
                                            [&](const BlockClusterMap& m) { return m.name == c->blockName; });
            if (match != r.clusterMaps.end()) {
                tile.Tile.UUID = match->uuid;
                tile.Tile.TrajectoryUrl = match->panoPosesUrl;
            } else {
                Engine::Log::Warning("block {} of cluster {} has no block information; its uuid and poses are unknown",
                                     c->blockName, l.blockUuid);
            }
            data.Tiles.push_back(std::move(tile));
        }
    } else {
        throw UnsupportedBlockType(l.type);
    }
    return data;
}

BlockClusterData BlockClusterBuilder::FromBlockInfo(const BlockInfo& r) {
    BlockClusterData data;
    data.Shell.AppID = r.appKey;
    data.Shell.ID = r.uuid;
    data.Shell.TrajectoryUrl = r.panoPosesUrl;
    data.Shell.Version = MapBlockVersion(r.mapVersion);
    data.Block = BlockData{r.mapId, r.name, FormatBlockTimestamp(r.modified)};
    if (r.type == "block") {
        data.Shell.Type = ShellType::Block;
        TileData tile;
        tile.Block = data.Block;
        tile.Tile.ID = r.auxiliaryId;
        tile.Tile.TvmUrl = r.tvmUrl;
        data.Tiles.push_back(std::move(tile));
    } else if (r.type == "merged-cluster") {
        data.Shell.Type = ShellType::MergedCluster;
        data.Shell.Meta = r.meta;
        for (const BlockClusterMap* c :
             ClusterOrder(r.clusterMaps, r.cluster, [](const auto& e) { return e.created; })) {
            TileData tile;
            tile.Block = BlockData{c->mapId, c->name, FormatBlockTimestamp(c->modified)};
            tile.Tile = TileFileData{c->auxiliaryId, c->uuid, c->tvmUrl, c->panoPosesUrl};
            data.Tiles.push_back(std::move(tile));
        }
    } else {
        throw UnsupportedBlockType(r.type);
    }
    return data;
}

}  // namespace Tessel::Vela::Service
