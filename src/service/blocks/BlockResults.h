// Wire records of the map lists and block storage API: the map list of a localization service (API
// version 2 and 3+ forms), the block list and block information of a block storage service, the
// panorama address of a block frame, and the high-definition panorama list. Members carry their JSON
// names; field rules as in service/Json/JsonFields.h.
#pragma once

#include "service/Network/WebResult.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tessel::Vela::Service {

using Network::CloudServiceResult;
using Network::DevCenterResult;

// Map list of a localization service, API version 2 or less.
struct CLSBlockEntry {
    std::string spatialMapAppId, auxiliaryId, mapId, name, tvmUrl;
    std::int64_t modified = 0;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("spatialMapAppId", self.spatialMapAppId);
        visit("auxiliaryId", self.auxiliaryId);
        visit("mapId", self.mapId);
        visit("name", self.name);
        visit("tvmUrl", self.tvmUrl);
        visit("modified", self.modified);
    }
};

struct CLSBlockPage {
    std::int32_t total = 0, size = 0, current = 0, pages = 0;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("total", self.total);
        visit("size", self.size);
        visit("current", self.current);
        visit("pages", self.pages);
    }
};

struct CLSBlockList {
    std::vector<CLSBlockEntry> results;
    CLSBlockPage page;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("results", self.results);
        visit("page", self.page);
    }
};

class GetCLSBlockListResult : public CloudServiceResult {
public:
    Optional<CLSBlockList> result;

    std::string ToJson() const override { return Json::Write(*this); }
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        CloudServiceResult::VisitFields(self, visit);
        visit("result", self.result);
    }
};

// Map list of a localization service, API version 3 or more.
struct CLSClusterMapV3 {
    std::string type, blockMapId, blockName;
    std::int64_t blockCreated = 0, blockModified = 0;
    std::string auxiliaryId, tvmUrl;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("type", self.type);
        visit("blockMapId", self.blockMapId);
        visit("blockName", self.blockName);
        visit("blockCreated", self.blockCreated);
        visit("blockModified", self.blockModified);
        visit("auxiliaryId", self.auxiliaryId);
        visit("tvmUrl", self.tvmUrl);
    }
};

struct CLSMapV3 {
    std::string type, blockUuid, blockMapId, blockName;
    std::int64_t blockCreated = 0, blockModified = 0;
    std::string spatialmapAppId, mapVersion;
    Optional<std::string> meta;
    std::string cluster;
    std::vector<CLSClusterMapV3> clusterMaps;
    std::string auxiliaryId, tvmUrl;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("type", self.type);
        visit("blockUuid", self.blockUuid);
        visit("blockMapId", self.blockMapId);
        visit("blockName", self.blockName);
        visit("blockCreated", self.blockCreated);
        visit("blockModified", self.blockModified);
        visit("spatialmapAppId", self.spatialmapAppId);
        visit("mapVersion", self.mapVersion);
        visit("meta", self.meta);
        visit("cluster", self.cluster);
        visit("clusterMaps", self.clusterMaps);
        visit("auxiliaryId", self.auxiliaryId);
        visit("tvmUrl", self.tvmUrl);
    }
};

// Page of the V3 map list and of the block list.
struct BlockListPage {
    std::int32_t total = 0, pageSize = 0, pageNum = 0, pages = 0;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("total", self.total);
        visit("pageSize", self.pageSize);
        visit("pageNum", self.pageNum);
        visit("pages", self.pages);
    }
};

struct CLSMapListV3 {
    std::vector<CLSMapV3> blocks;
    BlockListPage page;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("blocks", self.blocks);
        visit("page", self.page);
    }
};

class GetCLSMapListResultV3 : public CloudServiceResult {
public:
    Optional<CLSMapListV3> result;

    std::string ToJson() const override { return Json::Write(*this); }
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        CloudServiceResult::VisitFields(self, visit);
        visit("result", self.result);
    }
};

// Block list of a block storage service.
struct BlockUuid {
    std::string uuid;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("uuid", self.uuid);
    }
};

struct BlockList {
    std::vector<BlockUuid> blocks;
    BlockListPage page;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("blocks", self.blocks);
        visit("page", self.page);
    }
};

class GetBlockListResult : public CloudServiceResult {
public:
    Optional<BlockList> result;

    std::string ToJson() const override { return Json::Write(*this); }
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        CloudServiceResult::VisitFields(self, visit);
        visit("result", self.result);
    }
};

// Information of one block.
struct BlockClusterMap {
    std::string type, uuid, mapId, name;
    std::int64_t created = 0, modified = 0;
    std::string auxiliaryId, tvmUrl, panoPosesUrl;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("type", self.type);
        visit("uuid", self.uuid);
        visit("mapId", self.mapId);
        visit("name", self.name);
        visit("created", self.created);
        visit("modified", self.modified);
        visit("auxiliaryId", self.auxiliaryId);
        visit("tvmUrl", self.tvmUrl);
        visit("panoPosesUrl", self.panoPosesUrl);
    }
};

struct BlockInfo {
    std::string type, uuid, mapId, name, mapVersion;
    std::int64_t created = 0, modified = 0;
    std::string appKey;
    Optional<std::string> meta;
    std::string cluster;
    std::vector<BlockClusterMap> clusterMaps;
    std::string auxiliaryId, tvmUrl, panoPosesUrl;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("type", self.type);
        visit("uuid", self.uuid);
        visit("mapId", self.mapId);
        visit("name", self.name);
        visit("mapVersion", self.mapVersion);
        visit("created", self.created);
        visit("modified", self.modified);
        visit("appKey", self.appKey);
        visit("meta", self.meta);
        visit("cluster", self.cluster);
        visit("clusterMaps", self.clusterMaps);
        visit("auxiliaryId", self.auxiliaryId);
        visit("tvmUrl", self.tvmUrl);
        visit("panoPosesUrl", self.panoPosesUrl);
    }
};

class GetBlockInfoResult : public CloudServiceResult {
public:
    Optional<BlockInfo> result;

    std::string ToJson() const override { return Json::Write(*this); }
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        CloudServiceResult::VisitFields(self, visit);
        visit("result", self.result);
    }
};

class GetBlockPanoInfoResult : public CloudServiceResult {
public:
    std::string result;

    std::string ToJson() const override { return Json::Write(*this); }
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        CloudServiceResult::VisitFields(self, visit);
        visit("result", self.result);
    }
};

// The ids of block storage services with high-definition panoramas.
class BlocksPanoramaHDResult : public DevCenterResult {
public:
    std::vector<std::string> uuids;

    std::string ToJson() const override { return Json::Write(*this); }
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        DevCenterResult::VisitFields(self, visit);
        visit("uuids", self.uuids);
    }
};

// The cluster member text, decoded as {"Blocks": [...]}.
struct ClusterIds {
    std::vector<std::string> Blocks;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("Blocks", self.Blocks);
    }
};

}  // namespace Tessel::Vela::Service
