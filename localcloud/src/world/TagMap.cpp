#include "world/TagMap.h"

#include "world/AtomicFile.h"
#include "world/World.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace Tessel::Vela::LocalCloud {

namespace {

using Json = nlohmann::json;

// A rotation part whose columns are unit length and at right angles, and a last row 0 0 0 1.
bool IsRigid(const std::array<double, 16>& m) {
    for (int c = 0; c < 3; ++c) {
        for (int d = 0; d < 3; ++d) {
            double dot = 0;
            for (int r = 0; r < 3; ++r) dot += m[4 * c + r] * m[4 * d + r];
            if (std::fabs(dot - (c == d ? 1.0 : 0.0)) > 1e-4) return false;
        }
    }
    return std::fabs(m[3]) < 1e-9 && std::fabs(m[7]) < 1e-9 && std::fabs(m[11]) < 1e-9 && std::fabs(m[15] - 1) < 1e-9;
}

TagMap ReadTagMap(const std::filesystem::path& path) {
    Json json;
    try {
        json = Json::parse(ReadWholeFile(path));
    } catch (const std::exception& error) {
        throw WorldError(path.string() + ": " + error.what());
    }
    try {
        TagMap map;
        map.BlockId = json.at("blockId").get<std::string>();
        if (map.BlockId != path.stem().string())
            throw WorldError(path.string() + ": the file of block " + map.BlockId + " must be named " + map.BlockId +
                             ".json");
        map.Family = json.value("family", std::string("tag36h11"));
        if (map.Family != "tag36h11") throw WorldError(path.string() + ": tag family " + map.Family + " is not served");
        std::set<int> ids;
        for (const auto& entry : json.at("tags")) {
            MapTag tag;
            tag.Id = entry.at("id").get<int>();
            tag.Size = entry.at("size").get<double>();
            const auto pose = entry.at("pose").get<std::vector<double>>();
            if (tag.Id < 0 || !ids.insert(tag.Id).second)
                throw WorldError(path.string() + ": tag " + std::to_string(tag.Id) + " is listed twice or negative");
            if (!(tag.Size > 0) || !std::isfinite(tag.Size))
                throw WorldError(path.string() + ": tag " + std::to_string(tag.Id) + " needs a positive size");
            if (pose.size() != 16 || !std::all_of(pose.begin(), pose.end(), [](double v) { return std::isfinite(v); }))
                throw WorldError(path.string() + ": the pose of tag " + std::to_string(tag.Id) +
                                 " is not 16 finite numbers");
            std::copy(pose.begin(), pose.end(), tag.Pose.begin());
            if (!IsRigid(tag.Pose))
                throw WorldError(path.string() + ": the pose of tag " + std::to_string(tag.Id) +
                                 " is not a rigid transform");
            map.Tags.push_back(tag);
        }
        return map;
    } catch (const nlohmann::json::exception& error) {
        throw WorldError(path.string() + ": " + error.what());
    }
}

}  // namespace

std::array<std::array<double, 3>, 4> MapTag::Corners() const {
    const double h = Size / 2;
    const double local[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    std::array<std::array<double, 3>, 4> corners{};
    for (int i = 0; i < 4; ++i) {
        for (int r = 0; r < 3; ++r) corners[i][r] = Pose[r] * local[i][0] + Pose[4 + r] * local[i][1] + Pose[12 + r];
    }
    return corners;
}

const MapTag* TagMap::Find(int id) const {
    for (const MapTag& tag : Tags)
        if (tag.Id == id) return &tag;
    return nullptr;
}

std::map<std::string, TagMap> ReadTagMaps(const std::filesystem::path& folder) {
    std::map<std::string, TagMap> maps;
    const std::filesystem::path tags = folder / "tags";
    if (!std::filesystem::is_directory(tags)) return maps;
    for (const auto& entry : std::filesystem::directory_iterator(tags)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        TagMap map = ReadTagMap(entry.path());
        std::string id = map.BlockId;
        maps.emplace(std::move(id), std::move(map));
    }
    return maps;
}

}  // namespace Tessel::Vela::LocalCloud
