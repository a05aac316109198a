#include "world/World.h"

#include "world/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Tessel::Vela::LocalCloud {

using Json = nlohmann::ordered_json;

namespace {

std::string HexToBytes(const std::string& hex, const std::string& what) {
    if (hex.size() % 2 != 0) throw WorldError(what + ": odd number of hexadecimal digits");
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        auto digit = [&](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            throw WorldError(what + ": not a hexadecimal digit");
        };
        bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    }
    return bytes;
}

// Reads `name` from the folder; a missing file gives `fallback`.
Json ReadJsonFile(const std::filesystem::path& folder, const std::string& name, Json fallback) {
    auto path = folder / name;
    if (!std::filesystem::exists(path)) return fallback;
    try {
        return Json::parse(ReadWholeFile(path));
    } catch (const std::exception& error) {
        throw WorldError(path.string() + ": " + error.what());
    }
}

std::string Text(const Json& object, const char* key, const std::string& fallback = "") {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    return it->get<std::string>();
}

template <typename T> T Number(const Json& object, const char* key, T fallback = 0) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    return it->get<T>();
}

void ReadLimits(const Json& json, LocalizationLimits& limits) {
    limits.MinRequestIntervalMs = Number<int64_t>(json, "minRequestIntervalMs", limits.MinRequestIntervalMs);
    limits.WakeUpRequests = Number<int64_t>(json, "wakeUpRequests", limits.WakeUpRequests);
    limits.IdleSeconds = Number<int64_t>(json, "idleSeconds", limits.IdleSeconds);
    if (limits.MinRequestIntervalMs < 0 || limits.WakeUpRequests < 0 || limits.IdleSeconds < 0)
        throw WorldError("localization limits must not be negative");
}

std::vector<double> ReadMatrix(const Json& json, const std::string& what) {
    auto numbers = json.get<std::vector<double>>();
    if (numbers.size() != 16) throw WorldError(what + ": a pose has 16 numbers");
    for (double number : numbers)
        if (!std::isfinite(number)) throw WorldError(what + ": a pose holds a number that is not finite");
    return numbers;
}

Alignment ReadAlignment(const std::filesystem::path& path) {
    Json json;
    try {
        json = Json::parse(ReadWholeFile(path));
    } catch (const std::exception& error) {
        throw WorldError(path.string() + ": " + error.what());
    }
    try {
        Alignment alignment;
        alignment.File = path.filename().string();
        alignment.AppId = json.at("appId").get<std::string>();
        alignment.Recording = Text(json, "recording");
        alignment.Pose = ReadMatrix(json.at("alignment"), path.string());
        for (const auto& block : json.at("blocks"))
            alignment.Blocks.push_back({block.at("blockId").get<std::string>(), Text(block, "name"),
                                        ReadMatrix(block.at("pose"), path.string())});
        if (alignment.Blocks.empty()) throw WorldError(path.string() + ": an alignment needs at least one block");
        alignment.FrameTimestamps = json.at("frameTimestamps").get<std::vector<double>>();
        for (size_t i = 1; i < alignment.FrameTimestamps.size(); ++i)
            if (!(alignment.FrameTimestamps[i - 1] <= alignment.FrameTimestamps[i]))
                throw WorldError(path.string() + ": frameTimestamps must ascend");
        return alignment;
    } catch (const nlohmann::json::exception& error) {
        throw WorldError(path.string() + ": " + error.what());
    }
}

Account ReadAccount(const Json& json) {
    Account account;
    account.Username = json.at("username").get<std::string>();
    const auto& password = json.at("password");
    if (Text(password, "algorithm") != "pbkdf2-sha256")
        throw WorldError("account " + account.Username + ": password algorithm must be pbkdf2-sha256");
    account.Password.Iterations = password.at("iterations").get<int>();
    account.Password.Salt = HexToBytes(password.at("salt").get<std::string>(), "password salt");
    account.Password.Hash = HexToBytes(password.at("hash").get<std::string>(), "password hash");
    if (account.Password.Iterations < 1 || account.Password.Hash.size() != 32)
        throw WorldError("account " + account.Username + ": bad password hash");
    account.ApiKey = json.at("apiKey").get<std::string>();
    account.ApiSecret = json.at("apiSecret").get<std::string>();
    account.Token = json.at("token").get<std::string>();
    if (json.contains("rights")) account.Rights = json.at("rights").get<std::vector<int>>();
    return account;
}

ClusterMap ReadClusterMap(const Json& json) {
    ClusterMap map;
    map.Uuid = Text(json, "uuid");
    map.Type = Text(json, "type", "block");
    map.MapId = Text(json, "mapId");
    map.Name = Text(json, "name");
    map.AuxiliaryId = Text(json, "auxiliaryId");
    map.TvmUrl = Text(json, "tvmUrl");
    map.PanoPosesUrl = Text(json, "panoPosesUrl");
    map.Created = Number<int64_t>(json, "created");
    map.Modified = Number<int64_t>(json, "modified");
    return map;
}

Block ReadBlock(const Json& json) {
    Block block;
    block.Uuid = json.at("uuid").get<std::string>();
    block.Type = Text(json, "type", "block");
    block.MapId = Text(json, "mapId");
    block.Name = Text(json, "name");
    block.MapVersion = Text(json, "mapVersion");
    block.Meta = Text(json, "meta");
    block.AuxiliaryId = Text(json, "auxiliaryId");
    block.TvmUrl = Text(json, "tvmUrl");
    block.PanoPosesUrl = Text(json, "panoPosesUrl");
    block.Tag = Text(json, "tag");
    block.Created = Number<int64_t>(json, "created");
    block.Modified = Number<int64_t>(json, "modified");
    if (json.contains("cluster")) block.Cluster = json.at("cluster").get<std::vector<std::string>>();
    if (json.contains("clusterMaps"))
        for (const auto& entry : json.at("clusterMaps")) block.ClusterMaps.push_back(ReadClusterMap(entry));
    return block;
}

template <typename Reader> auto ReadList(const std::filesystem::path& folder, const std::string& name, Reader reader) {
    auto json = ReadJsonFile(folder, name, Json::array());
    if (!json.is_array()) throw WorldError((folder / name).string() + ": expected an array");
    std::vector<decltype(reader(json[0]))> items;
    size_t index = 0;
    try {
        for (; index < json.size(); ++index) items.push_back(reader(json[index]));
    } catch (const WorldError& error) {
        throw WorldError((folder / name).string() + " entry " + std::to_string(index) + ": " + error.what());
    } catch (const nlohmann::json::exception& error) {
        throw WorldError((folder / name).string() + " entry " + std::to_string(index) + ": " + error.what());
    }
    return items;
}

// One loader per file of the world folder (format: localcloud/README.md), each naming its file in
// the errors it throws.

// world.json: host names, the timestamp tolerance and fault rules.
void LoadSettings(const std::filesystem::path& folder, World& world) {
    auto settings = ReadJsonFile(folder, "world.json", Json::object());
    try {
        if (settings.contains("hosts")) {
            const auto& hosts = settings.at("hosts");
            auto& names = world.Hosts;
            names.AccountPortal = Text(hosts, "accountPortal", names.AccountPortal);
            names.DevCenter = Text(hosts, "devCenter", names.DevCenter);
            names.AnonymousInfo = Text(hosts, "anonymousInfo", names.AnonymousInfo);
            names.VersionTable = Text(hosts, "versionTable", names.VersionTable);
            names.Download = Text(hosts, "download", names.Download);
            names.ApiDomainSuffix = Text(hosts, "apiDomainSuffix", names.ApiDomainSuffix);
            names.Localization = Text(hosts, "localization", names.Localization);
            names.Admin = Text(hosts, "admin", names.Admin);
        }
        world.TimestampToleranceMs = Number<int64_t>(settings, "timestampToleranceMs", world.TimestampToleranceMs);
        if (settings.contains("faults")) world.Faults = settings.at("faults");
    } catch (const nlohmann::json::exception& error) {
        throw WorldError((folder / "world.json").string() + ": " + error.what());
    }
}

// localization.json: the limits every service starts from and the reference localizer's settings.
void LoadLocalization(const std::filesystem::path& folder, World& world) {
    auto localization = ReadJsonFile(folder, "localization.json", Json::object());
    try {
        ReadLimits(localization, world.Localization);
        world.CalculationDurationMs =
            Number<int64_t>(localization, "calculationDurationMs", world.CalculationDurationMs);
        world.MinTagCorners = Number<int64_t>(localization, "minTagCorners", world.MinTagCorners);
        if (world.MinTagCorners < 4) throw WorldError("minTagCorners must be at least 4");
    } catch (const std::exception& error) {
        throw WorldError((folder / "localization.json").string() + ": " + error.what());
    }
}

// localization/*.json: the alignments of recordings, in file name order.
std::vector<Alignment> LoadAlignments(const std::filesystem::path& folder) {
    std::vector<Alignment> alignments;
    if (!std::filesystem::is_directory(folder / "localization")) return alignments;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "localization"))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    for (const auto& file : files) alignments.push_back(ReadAlignment(file));
    return alignments;
}

// An entry of groups.json.
ServiceGroup ReadGroup(const Json& json) {
    ServiceGroup group;
    group.Id = json.at("id").get<std::string>();
    group.Name = Text(json, "name");
    group.Owner = json.at("owner").get<std::string>();
    group.IsTrail = Number<int>(json, "isTrail");
    group.Qps = Number<int>(json, "qps");
    group.Region = Number<int>(json, "region");
    group.Status = Number<int>(json, "status");
    group.CreateTime = Number<int64_t>(json, "createTime");
    return group;
}

// An entry of services.json; its domain defaults by the world's hosts, its limits to the world's.
LocalizationService ReadService(const Json& json, const HostTable& hosts, const LocalizationLimits& limits) {
    LocalizationService service;
    service.Uuid = json.at("uuid").get<std::string>();
    service.Name = Text(json, "name");
    service.Ver = Text(json, "ver");
    service.ApiVer = Text(json, "apiVer");
    service.AppUrl = Text(json, "appUrl");
    service.Group = json.at("group").get<std::string>();
    service.Region = Number<int>(json, "region");
    service.Status = Number<int>(json, "status");
    service.Feature = Number<int>(json, "feature");
    service.Domain = Text(json, "domain", hosts.DefaultApiHost("cls", ApiMajor(service.ApiVer)));
    service.Limits = limits;
    ReadLimits(json, service.Limits);
    if (json.contains("maps"))
        for (const auto& map : json.at("maps"))
            service.Maps.push_back({map.at("appId").get<std::string>(), map.at("uuid").get<std::string>()});
    return service;
}

// An entry of blockservices.json.
BlockStorageService ReadBlockService(const Json& json) {
    BlockStorageService service;
    const Json& id = json.at("id");
    service.Id = id.is_number_integer() ? std::to_string(id.get<int64_t>()) : id.get<std::string>();
    service.Uuid = json.at("uuid").get<std::string>();
    service.Name = Text(json, "name");
    service.Ver = Text(json, "ver");
    service.ApiVer = Text(json, "apiVer");
    service.Owner = json.at("owner").get<std::string>();
    service.Status = Number<int>(json, "status");
    service.Scale = Number<int>(json, "scale");
    service.Region = Number<int>(json, "region");
    service.IsTrail = Number<int>(json, "isTrail");
    if (json.contains("blocks"))
        for (const auto& block : json.at("blocks")) service.Blocks.push_back(ReadBlock(block));
    return service;
}

// An entry of annotations.json, with its document (and meta) read from the files it names.
AnnotationSeed ReadAnnotationSeed(const Json& json, const std::filesystem::path& folder) {
    AnnotationSeed seed;
    seed.AppId = json.at("appId").get<std::string>();
    seed.Id = json.at("arannotationId").get<std::string>();
    // Ids become file names on write-back and path segments of download addresses.
    if (seed.Id.empty() || seed.Id.find_first_not_of(
                               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") != std::string::npos)
        throw WorldError("annotation set id \"" + seed.Id + "\" may only hold letters, digits, '-' and '_'");
    seed.Name = Text(json, "name");
    auto document = json.at("document").get<std::string>();
    // The document is a file of the world: a relative path that stays inside its folder.
    const std::filesystem::path documentPath(document);
    if (document.empty() || documentPath.is_absolute() ||
        std::any_of(documentPath.begin(), documentPath.end(), [](const auto& part) { return part == ".."; }))
        throw WorldError("annotation document \"" + document + "\" is not a path inside the world");
    try {
        seed.Document = ReadWholeFile(folder / document);
    } catch (const std::exception& error) {
        throw WorldError(error.what());
    }
    if (json.contains("meta") && !json.at("meta").is_null()) {
        try {
            seed.Meta = ReadWholeFile(folder / json.at("meta").get<std::string>());
        } catch (const std::exception& error) {
            throw WorldError(error.what());
        }
    }
    return seed;
}

// tables.json: the version tables and the panorama list.
void LoadTables(const std::filesystem::path& folder, World& world) {
    auto tables = ReadJsonFile(folder, "tables.json", Json::object());
    try {
        for (const char* name : {"cls", "armap", "product"}) {
            auto table = tables.contains(name) ? tables.at(name) : Json::object();
            for (const auto& [key, value] : table.items())
                if (!value.is_string())
                    throw WorldError(std::string("table ") + name + ": " + key + " is not a string");
            world.VersionTables[name] = table;
        }
        if (tables.contains("velastudio")) world.StudioVersionTable = tables.at("velastudio");
        if (tables.contains("panoramaHD")) world.PanoramaHD = tables.at("panoramaHD").get<std::vector<std::string>>();
    } catch (const nlohmann::json::exception& error) {
        throw WorldError((folder / "tables.json").string() + ": " + error.what());
    }
}

// Cross references between the files: every service names a known group (and takes its owner),
// every owner a known account, every map, alignment and annotation set a known service or block.
void CheckReferences(World& world) {
    std::set<std::string> usernames;
    for (const auto& account : world.Accounts)
        if (!usernames.insert(account.Username).second) throw WorldError("duplicate account " + account.Username);
    for (const auto& group : world.Groups)
        if (!usernames.count(group.Owner)) throw WorldError("group " + group.Id + ": unknown owner " + group.Owner);
    for (auto& service : world.Services) {
        const ServiceGroup* group = nullptr;
        for (const auto& candidate : world.Groups)
            if (candidate.Id == service.Group) group = &candidate;
        if (group == nullptr) throw WorldError("service " + service.Uuid + ": unknown group " + service.Group);
        service.Owner = group->Owner;
    }
    for (const auto& service : world.BlockServices)
        if (!usernames.count(service.Owner))
            throw WorldError("block service " + service.Uuid + ": unknown owner " + service.Owner);
    for (const auto& service : world.Services)
        for (const auto& map : service.Maps) {
            auto* storage = world.FindBlockService(map.AppId);
            if (storage == nullptr || storage->FindBlock(map.Uuid) == nullptr)
                throw WorldError("service " + service.Uuid + ": unknown map " + map.AppId + "/" + map.Uuid);
        }
    for (const auto& alignment : world.Alignments)
        if (world.FindService(alignment.AppId) == nullptr)
            throw WorldError("alignment " + alignment.File + ": unknown service " + alignment.AppId);
    for (const auto& seed : world.Annotations)
        if (world.FindService(seed.AppId) == nullptr)
            throw WorldError("annotation set " + seed.Id + ": unknown service " + seed.AppId);
}

}  // namespace

int ApiMajor(const std::string& apiVer) {
    if (apiVer.empty() || apiVer[0] < '0' || apiVer[0] > '9') return -1;
    int major = 0;
    for (char c : apiVer) {
        if (c < '0' || c > '9') break;
        major = major * 10 + (c - '0');
        if (major > 100000) return -1;
    }
    return major;
}

const Block* BlockStorageService::FindBlock(const std::string& uuid) const {
    for (const auto& block : Blocks)
        if (block.Uuid == uuid) return &block;
    return nullptr;
}

World World::Load(const std::filesystem::path& folder) {
    if (!std::filesystem::is_directory(folder)) throw WorldError("world folder not found: " + folder.string());
    World world;
    world.Folder = folder;
    LoadSettings(folder, world);
    LoadLocalization(folder, world);
    world.Alignments = LoadAlignments(folder);
    world.TagMaps = ReadTagMaps(folder);
    const HostTable hosts(world.Hosts);
    world.Accounts = ReadList(folder, "accounts.json", ReadAccount);
    world.Groups = ReadList(folder, "groups.json", ReadGroup);
    world.Services = ReadList(folder, "services.json",
                              [&](const Json& json) { return ReadService(json, hosts, world.Localization); });
    world.BlockServices = ReadList(folder, "blockservices.json", ReadBlockService);
    world.Annotations =
        ReadList(folder, "annotations.json", [&](const Json& json) { return ReadAnnotationSeed(json, folder); });
    LoadTables(folder, world);
    CheckReferences(world);
    return world;
}

const Account* World::FindAccountByApiKey(const std::string& apiKey) const {
    for (const auto& account : Accounts)
        if (account.ApiKey == apiKey) return &account;
    return nullptr;
}

const Account* World::FindAccountByToken(const std::string& token) const {
    if (token.empty()) return nullptr;
    for (const auto& account : Accounts)
        if (account.Token == token) return &account;
    return nullptr;
}

const Account* World::FindAccountByUsername(const std::string& username) const {
    for (const auto& account : Accounts)
        if (account.Username == username) return &account;
    return nullptr;
}

const LocalizationService* World::FindService(const std::string& uuid) const {
    for (const auto& service : Services)
        if (service.Uuid == uuid) return &service;
    return nullptr;
}

const ServiceGroup* World::FindGroup(const std::string& id) const {
    for (const auto& group : Groups)
        if (group.Id == id) return &group;
    return nullptr;
}

const BlockStorageService* World::FindBlockService(const std::string& uuid) const {
    for (const auto& service : BlockServices)
        if (service.Uuid == uuid) return &service;
    return nullptr;
}

}  // namespace Tessel::Vela::LocalCloud
