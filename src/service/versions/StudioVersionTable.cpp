#include "service/versions/StudioVersionTable.h"

#include "base/Log.h"
#include "service/Json/JsonFields.h"
#include "service/Network/Asset.h"

#include <stdexcept>

namespace Tessel::Vela::Service {

namespace {

struct ChangeLogRecord {
    std::string zh, en;
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("zh", self.zh);
        visit("en", self.en);
    }
};

struct StudioTableRecord {
    Optional<std::string> latest;
    std::map<std::string, std::string> blockMin;
    std::map<std::string, std::string> clsMin;
    ChangeLogRecord changeLog;
    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("latest", self.latest);
        visit("blockMin", self.blockMin);
        visit("clsMin", self.clsMin);
        visit("changeLog", self.changeLog);
    }
};

}  // namespace

StudioVersionTable& StudioVersionTable::Instance() {
    static StudioVersionTable table;
    return table;
}

std::string StudioVersionTable::Url(const NetworkSettings& settings) {
    return "https://" + settings.download + "/files/velastudio";
}

void StudioVersionTable::Reset() {
    lastRequest = Clock::time_point::min();
    isRequesting = false;
    LatestVersionString = Optional<std::string>::CreateNone();
    LatestVersion = Optional<VersionNumber>::CreateNone();
    ChangeLog.clear();
    BlockedCLSVersions.clear();
    BlockedBlocksVersions.clear();
}

void StudioVersionTable::Decode(const std::string& bytes) {
    StudioTableRecord record;
    Json::DecodeObject(bytes, record);
    if (record.latest.OnNone()) throw std::runtime_error("invalid data");

    auto blocked = [this](const std::map<std::string, std::string>& minimums) {
        std::vector<std::string> list;
        for (const auto& [serviceVersion, toolVersion] : minimums) {
            if (ParsePackageVersion(toolVersion) > CurrentVersion) list.push_back(serviceVersion);
        }
        return list;
    };
    LatestVersionString = record.latest;
    LatestVersion = Optional<VersionNumber>::CreateSome(ParsePackageVersion(record.latest.Value()));
    ChangeLog = {{"zh", ""}, {"en", ""}};
    if (!record.changeLog.zh.empty()) ChangeLog["zh"] = record.changeLog.zh;
    if (!record.changeLog.en.empty()) ChangeLog["en"] = record.changeLog.en;
    BlockedCLSVersions = blocked(record.clsMin);
    BlockedBlocksVersions = blocked(record.blockMin);
}

void StudioVersionTable::Get(const NetworkSettings& settings, std::function<void(bool)> callback) {
    using namespace std::chrono_literals;
    Network::Asset::Get(Url(settings), [this, callback = std::move(callback)](const std::string* bytes) {
        if (bytes == nullptr) {
            lastRequest = Now() - 2h - 50min;
            Engine::Log::Error("fail to get version table");
            if (callback) callback(false);
            return;
        }
        try {
            Decode(*bytes);
        } catch (const std::exception& error) {
            lastRequest = Now() - 2h - 30min;
            Engine::Log::Error("error decoding version table: {}", error.what());
            if (callback) callback(false);
            return;
        }
        lastRequest = Now();
        if (callback) callback(true);
    });
}

bool StudioVersionTable::IsVersionBlocked(const std::string& version, const std::vector<std::string>& list) {
    for (const auto& entry : list) {
        if (entry == version) return true;
    }
    const auto parsed = VersionNumber::TryParse(version);
    if (parsed.OnNone()) return false;
    for (const auto& entry : list) {
        const auto blocked = VersionNumber::TryParse(entry);
        if (blocked.OnSome() && !(blocked.Value() > parsed.Value())) return true;
    }
    return false;
}

}  // namespace Tessel::Vela::Service
