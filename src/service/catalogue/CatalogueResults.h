// Wire records of the developer centre and of a localization service's annotation sets: the decoded
// answers that DevCenter and CLS turn into CLSGroupInfo, CLSInfo, BlocksInfo and AnnotationData.
// Members carry their JSON names; field rules as in service/Json/JsonFields.h.
#pragma once

#include "service/Network/WebResult.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tessel::Vela::Service {

using Network::CloudServiceResult;
using Network::DevCenterResult;

struct VelaCLSService {
    std::string name, uuid, ver, apiVer;
    std::int32_t region = 0, status = 0;
    std::string appUrl;
    std::int32_t feature = 0;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("name", self.name);
        visit("uuid", self.uuid);
        visit("ver", self.ver);
        visit("apiVer", self.apiVer);
        visit("region", self.region);
        visit("status", self.status);
        visit("appUrl", self.appUrl);
        visit("feature", self.feature);
    }
};

struct VelaCLSGroup {
    std::int32_t isTrail = 0;
    std::string name;
    std::int32_t qps = 0, region = 0, status = 0;
    std::int64_t createTime = 0;
    std::string id;
    std::vector<VelaCLSService> cls;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("isTrail", self.isTrail);
        visit("name", self.name);
        visit("qps", self.qps);
        visit("region", self.region);
        visit("status", self.status);
        visit("createTime", self.createTime);
        visit("id", self.id);
        visit("cls", self.cls);
    }
};

class VelaCLSResult : public DevCenterResult {
public:
    Optional<std::vector<VelaCLSGroup>> value;

    std::string ToJson() const override { return Json::Write(*this); }
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        DevCenterResult::VisitFields(self, visit);
        visit("value", self.value);
    }
};

struct VelaBlocksService {
    std::string id, name, uuid, ver, apiVer;
    std::int32_t status = 0, scale = 0, region = 0, isTrail = 0;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("name", self.name);
        visit("uuid", self.uuid);
        visit("ver", self.ver);
        visit("apiVer", self.apiVer);
        visit("status", self.status);
        visit("scale", self.scale);
        visit("region", self.region);
        visit("isTrail", self.isTrail);
    }
};

class VelaBlocksListResult : public DevCenterResult {
public:
    std::vector<VelaBlocksService> items;
    std::int32_t page = 0, totalPage = 0, size = 0, count = 0;

    std::string ToJson() const override { return Json::Write(*this); }
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        DevCenterResult::VisitFields(self, visit);
        visit("items", self.items);
        visit("page", self.page);
        visit("totalPage", self.totalPage);
        visit("size", self.size);
        visit("count", self.count);
    }
};

class GetAnonymousServiceInfoResult : public DevCenterResult {
public:
    std::int32_t scale = 0;
    std::string version, apiVersion, appUrl;
    std::int32_t feature = 0;

    std::string ToJson() const override { return Json::Write(*this); }
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        DevCenterResult::VisitFields(self, visit);
        visit("scale", self.scale);
        visit("version", self.version);
        visit("apiVersion", self.apiVersion);
        visit("appUrl", self.appUrl);
        visit("feature", self.feature);
    }
};

struct ARAnnotation {
    std::string arannotationId, name, tvaUrl, metaUrl;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("arannotationId", self.arannotationId);
        visit("name", self.name);
        visit("tvaUrl", self.tvaUrl);
        visit("metaUrl", self.metaUrl);
    }
};

struct ARAnnotationPage {
    std::int32_t pageNum = 0, pageSize = 0, total = 0, pages = 0;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("pageNum", self.pageNum);
        visit("pageSize", self.pageSize);
        visit("total", self.total);
        visit("pages", self.pages);
    }
};

struct ARAnnotationList {
    std::vector<ARAnnotation> arannotations;
    ARAnnotationPage page;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("arannotations", self.arannotations);
        visit("page", self.page);
    }
};

class GetARAnnotationListResult : public CloudServiceResult {
public:
    Optional<ARAnnotationList> result;

    std::string ToJson() const override { return Json::Write(*this); }
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        CloudServiceResult::VisitFields(self, visit);
        visit("result", self.result);
    }
};

// The answer of get, create and update of one annotation set.
class ARAnnotationResult : public CloudServiceResult {
public:
    Optional<ARAnnotation> result;

    std::string ToJson() const override { return Json::Write(*this); }
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        CloudServiceResult::VisitFields(self, visit);
        visit("result", self.result);
    }
};

class GetARAnnotationResult : public ARAnnotationResult {};
class CreateARAnnotationResult : public ARAnnotationResult {};
class UpdateARAnnotationResult : public ARAnnotationResult {};

class DeleteARAnnotationResult : public CloudServiceResult {
public:
    std::string ToJson() const override { return Json::Write(*this); }
};

}  // namespace Tessel::Vela::Service
