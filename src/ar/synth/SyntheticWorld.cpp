#include "ar/synth/SyntheticWorld.h"

#include "ar/synth/TagMapFile.h"
#include "ar/synth/WorldFiles.h"
#include "base/PathIds.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

namespace Tessel::AR::Synth {
namespace {

using simdjson::dom::element;

// The ids that tag maps of other blocks of the world use.
std::vector<int> TagIdsOfOtherBlocks(const std::filesystem::path& world, const std::string& blockId) {
    std::vector<int> ids;
    const std::filesystem::path folder = world / "tags";
    if (!std::filesystem::is_directory(folder)) return ids;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Anything but a regular .json file is passed over, but a .json file that does not parse
        // as a tag map stops the planning, since skipping it could hide ids already in use.
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        // The block's own map does not count, so planning the same block again gives the same ids
        // instead of moving past its earlier ones.
        if (entry.path() == TagMapFile::PathFor(world, blockId)) continue;
        simdjson::dom::parser parser;
        const element map = ParseWorldFile(parser, entry.path());
        auto notATagMap = [&](const std::string& reason) {
            return std::runtime_error(entry.path().string() + ": not a tag map: " + reason);
        };
        simdjson::dom::array tags;
        if (map["tags"].get_array().get(tags) != simdjson::SUCCESS) throw notATagMap("no \"tags\" list");
        for (const element tag : tags) {
            std::int64_t id = 0;
            if (tag["id"].get_int64().get(id) != simdjson::SUCCESS) throw notATagMap("a tag without a whole-number id");
            // Checked before the cast to int, which could otherwise turn a large id into a small
            // one and spoil the maximum.
            if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max())
                throw notATagMap("tag id " + std::to_string(id) + " is out of range");
            ids.push_back(static_cast<int>(id));
        }
    }
    return ids;
}

}  // namespace

SyntheticWorldTarget FindSyntheticWorldTarget(const std::filesystem::path& world, const std::string& appId,
                                              const std::string& blockId) {
    const std::filesystem::path servicesPath = world / "services.json";
    simdjson::dom::parser parser;
    simdjson::dom::array services;
    if (ParseWorldFile(parser, servicesPath).get_array().get(services) != simdjson::SUCCESS)
        throw std::runtime_error(servicesPath.string() + ": not a list of services");
    // The last entry of that id counts, as the world's server reads the list.
    std::optional<element> service;
    for (const element entry : services) {
        if (entry.is_object() && StringMember(entry, "uuid") == appId) service = entry;
    }
    if (!service) throw std::runtime_error("the world " + world.string() + " has no service " + appId);
    simdjson::dom::array maps;
    if ((*service)["maps"].get_array().get(maps) != simdjson::SUCCESS || maps.size() == 0) {
        throw std::runtime_error("service " + appId + " of the world " + world.string() + " has no map");
    }
    SyntheticWorldTarget target;
    target.appId = appId;
    for (const element map : maps) {
        const std::string uuid = StringMember(map, "uuid");
        if (!uuid.empty() && (blockId.empty() || uuid == blockId)) {
            target.blockId = uuid;
            break;
        }
    }
    if (target.blockId.empty()) {
        throw std::runtime_error("service " + appId + " of the world " + world.string() + " has no map " +
                                 (blockId.empty() ? std::string("with a uuid") : blockId));
    }
    // The map's uuid names the files written into the world (tags/<uuid>.json).
    if (const auto problem = Engine::PathIdProblem(target.blockId, "map uuid in " + servicesPath.string())) {
        throw std::runtime_error(*problem);
    }
    if (std::filesystem::exists(world / "blockservices.json")) {
        simdjson::dom::parser storages;
        if (const auto block = FindListedBlock(ParseWorldFile(storages, world / "blockservices.json"), target.blockId))
            target.blockName = StringMember(*block, "name");
    }
    return target;
}

std::vector<SyntheticTag> PlanSyntheticTags(const std::filesystem::path& world, const SyntheticWorldTarget& target,
                                            TagLayout layout, float halfWidth, float halfDepth) {
    // The lowest run of ids that no other block uses: planning a block again gives it the ids it had,
    // so recordings made for it earlier (and the live walk, whose walls carry ids from 0) still match.
    std::vector<int> taken = TagIdsOfOtherBlocks(world, target.blockId);
    std::sort(taken.begin(), taken.end());
    int first = 0;
    for (const int id : taken) {
        if (id >= first + layout.count) break;
        if (id >= first) first = id + 1;
    }
    layout.firstId = first;
    return LayTagsOnWalls(layout, halfWidth, halfDepth);
}

std::filesystem::path WriteSyntheticTagMap(const std::filesystem::path& world, const SyntheticWorldTarget& target,
                                           const std::vector<SyntheticTag>& tags) {
    return TagMapFile::Write(world, {target.blockId, tags});
}

}  // namespace Tessel::AR::Synth
