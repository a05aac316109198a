// The world a vela-localcloud instance serves, read once at start from a folder of JSON files
// (format: localcloud/README.md): accounts with their keys, rights and salted password hashes,
// service groups, localization services, block storage services with their blocks, annotation sets
// with their documents, and the version tables. Immutable after loading (annotation sets change in
// AnnotationStore), so it may be read from every server thread without locks.
#pragma once

#include "world/TagMap.h"

#include "world/HostTable.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tessel::Vela::LocalCloud {

struct WorldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PasswordHash {
    int Iterations = 0;
    std::string Salt;  // raw bytes
    std::string Hash;  // raw bytes (32, PBKDF2-HMAC-SHA256)
};

struct Account {
    std::string Username;
    PasswordHash Password;
    std::string ApiKey;
    std::string ApiSecret;
    std::string Token;
    std::vector<int> Rights;
};

struct ServiceGroup {
    std::string Id;
    std::string Name;
    std::string Owner;
    int IsTrail = 0;
    int Qps = 0;
    int Region = 0;
    int Status = 0;
    int64_t CreateTime = 0;
};

struct MapReference {
    std::string AppId;  // block storage service
    std::string Uuid;   // block
};

// Rate and wake-up settings of the localization endpoint ("localization.json", and per service).
struct LocalizationLimits {
    int64_t MinRequestIntervalMs = 200;
    int64_t WakeUpRequests = 1;
    int64_t IdleSeconds = 600;
};

// One recording's ground truth: the pose of its motion-tracking frame in the map frame, the map's
// blocks in the map frame and the timestamps of the recording's frames.
struct Alignment {
    struct AlignedBlock {
        std::string BlockId;
        std::string Name;
        std::vector<double> Pose;  // 16 numbers, column-major
    };
    std::string File;
    std::string AppId;
    std::string Recording;
    std::vector<double> Pose;  // 16 numbers, column-major: map = Pose * motion tracking
    std::vector<AlignedBlock> Blocks;
    std::vector<double> FrameTimestamps;
};

struct LocalizationService {
    std::string Uuid;
    std::string Name;
    std::string Ver;
    std::string ApiVer;
    std::string AppUrl;
    std::string Group;
    std::string Owner;   // the owner of its group
    std::string Domain;  // API host; the default for its API version when the world names none
    int Region = 0;
    int Status = 0;
    int Feature = 0;
    std::vector<MapReference> Maps;
    LocalizationLimits Limits;  // the world's, with this service's overrides
};

struct ClusterMap {
    std::string Uuid, Type, MapId, Name, AuxiliaryId, TvmUrl, PanoPosesUrl;
    int64_t Created = 0;
    int64_t Modified = 0;
};

struct Block {
    std::string Uuid, Type, MapId, Name, MapVersion, Meta, AuxiliaryId, TvmUrl, PanoPosesUrl, Tag;
    int64_t Created = 0;
    int64_t Modified = 0;
    std::vector<std::string> Cluster;  // auxiliary ids; the first names the cluster's first block
    std::vector<ClusterMap> ClusterMaps;
};

struct BlockStorageService {
    std::string Id;  // a text on the wire; a world file may give it as a number
    std::string Uuid, Name, Ver, ApiVer, Owner;
    int Status = 0;
    int Scale = 0;
    int Region = 0;
    int IsTrail = 0;
    std::vector<Block> Blocks;
    const Block* FindBlock(const std::string& uuid) const;
};

struct AnnotationSeed {
    std::string AppId, Id, Name;
    std::string Document;             // the annotation document text
    std::optional<std::string> Meta;  // the companion file, when the set has one
};

struct World {
    std::filesystem::path Folder;
    HostNames Hosts;
    int64_t TimestampToleranceMs = 300000;
    std::vector<Account> Accounts;
    std::vector<ServiceGroup> Groups;
    std::vector<LocalizationService> Services;
    std::vector<BlockStorageService> BlockServices;
    std::vector<AnnotationSeed> Annotations;
    nlohmann::ordered_json VersionTables = nlohmann::ordered_json::object();  // "cls", "armap", "product"
    nlohmann::ordered_json StudioVersionTable = nlohmann::ordered_json::object();
    std::vector<std::string> PanoramaHD;
    nlohmann::ordered_json Faults = nlohmann::ordered_json::array();
    LocalizationLimits Localization;
    int64_t CalculationDurationMs = 20;
    std::vector<Alignment> Alignments;      // "localization/*.json", in file-name order (the alignment test mode)
    std::map<std::string, TagMap> TagMaps;  // "tags/<blockId>.json", by block id
    int64_t MinTagCorners = 8;              // the reference localizer locates a block from at least this many corners

    // Reads the folder; throws WorldError naming the file and the fault.
    static World Load(const std::filesystem::path& folder);

    const Account* FindAccountByApiKey(const std::string& apiKey) const;
    const Account* FindAccountByToken(const std::string& token) const;
    const Account* FindAccountByUsername(const std::string& username) const;
    const LocalizationService* FindService(const std::string& uuid) const;
    const BlockStorageService* FindBlockService(const std::string& uuid) const;
    const ServiceGroup* FindGroup(const std::string& id) const;
};

// Major number of a dotted version text ("3.0" → 3); -1 when it does not start with a number.
int ApiMajor(const std::string& apiVer);

}  // namespace Tessel::Vela::LocalCloud
