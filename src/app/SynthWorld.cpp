/*
 * Ties a synthetic recording to one block of a world folder through the folder's JSON files. The
 * lookup turns an app id and an optional block id into a target; planning reads the tag maps of
 * the other blocks to find free ids before it lays the tags; writing stores the given tags under
 * the target's block id. No state is kept between the calls, so the caller carries the target from
 * the first to the other two. A block without a display name is accepted, while a missing service
 * or map throws.
 */
#include "app/SynthWorld.h"

#include "ar/synth/TagMapFile.h"
#include "engine/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace Tessel::Vela::Toolbox::App {
namespace {

using nlohmann::json;

// Read and parse failures both leave as std::runtime_error with the path in front, so callers need
// not add which world file was at fault.
json ReadWorldFile(const std::filesystem::path& path) {
    std::string reason;
    const std::optional<std::string> text = Engine::ReadFile(path, &reason);
    if (!text) throw std::runtime_error(path.string() + ": " + reason);
    try {
        return json::parse(*text);
    } catch (const json::exception& error) {
        throw std::runtime_error(path.string() + ": not JSON: " + error.what());
    }
}

// The display name of a block as the world's block storage services list it; empty when none does.
std::string BlockName(const std::filesystem::path& world, const std::string& blockId) {
    const std::filesystem::path path = world / "blockservices.json";
    // A world without this file just leaves the block unnamed; a file that is there but is not
    // JSON still throws.
    if (!std::filesystem::exists(path)) return {};
    const json storages = ReadWorldFile(path);
    if (!storages.is_array()) return {};
    for (const json& storage : storages) {
        const auto blocks = storage.find("blocks");
        if (blocks == storage.end() || !blocks->is_array()) continue;
        for (const json& block : *blocks) {
            if (block.value("uuid", std::string()) == blockId) return block.value("name", std::string());
        }
    }
    return {};
}

// The ids that tag maps of other blocks of the world use.
std::vector<int> TagIdsOfOtherBlocks(const std::filesystem::path& world, const std::string& blockId) {
    std::vector<int> ids;
    const std::filesystem::path folder = world / "tags";
    if (!std::filesystem::is_directory(folder)) return ids;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        // The block's own map is left out so that a repeated run gets the same ids again: if its
        // map holds 0 to 23 and no other block has tags, planning starts at 0, not at 24.
        if (entry.path() == AR::Synth::TagMapFile::PathFor(world, blockId)) continue;
        const json map = ReadWorldFile(entry.path());
        try {
            for (const json& tag : map.at("tags")) ids.push_back(tag.at("id").get<int>());
        } catch (const json::exception& error) {
            throw std::runtime_error(entry.path().string() + ": not a tag map: " + error.what());
        }
    }
    return ids;
}

}  // namespace

SyntheticWorldTarget FindSyntheticWorldTarget(const std::filesystem::path& world, const std::string& appId,
                                              const std::string& blockId) {
    const std::filesystem::path servicesPath = world / "services.json";
    const json services = ReadWorldFile(servicesPath);
    if (!services.is_array()) throw std::runtime_error(servicesPath.string() + ": not a list of services");
    const json* service = nullptr;
    for (const json& entry : services) {
        // Points into `services`, which has to outlive the pointer. The loop runs to the end, so
        // of two entries with the same uuid the later one is taken.
        if (entry.is_object() && entry.value("uuid", std::string()) == appId) service = &entry;
    }
    if (service == nullptr) throw std::runtime_error("the world " + world.string() + " has no service " + appId);
    const auto maps = service->find("maps");
    if (maps == service->end() || !maps->is_array() || maps->empty()) {
        throw std::runtime_error("service " + appId + " of the world " + world.string() + " has no map");
    }
    SyntheticWorldTarget target;
    target.appId = appId;
    // Entries without a uuid are passed over: for maps without uuid, "a", "b", an empty `blockId`
    // picks "a", and "b" picks "b".
    for (const json& map : *maps) {
        const std::string uuid = map.is_object() ? map.value("uuid", std::string()) : std::string();
        if (!uuid.empty() && (blockId.empty() || uuid == blockId)) {
            target.blockId = uuid;
            break;
        }
    }
    if (target.blockId.empty()) {
        throw std::runtime_error("service " + appId + " of the world " + world.string() + " has no map " +
                                 (blockId.empty() ? std::string("with a uuid") : blockId));
    }
    target.blockName = BlockName(world, target.blockId);
    return target;
}

std::vector<AR::Synth::SyntheticTag> PlanSyntheticTags(const std::filesystem::path& world,
                                                       const SyntheticWorldTarget& target, AR::Synth::TagLayout layout,
                                                       float halfWidth, float halfDepth) {
    const std::vector<int> taken = TagIdsOfOtherBlocks(world, target.blockId);
    // Ids continue after the highest one taken and gaps stay unused: with 0 to 23 and 40 taken,
    // the first is 41. An empty list has no maximum to dereference, so it starts at 0.
    layout.firstId = taken.empty() ? 0 : *std::max_element(taken.begin(), taken.end()) + 1;
    return AR::Synth::LayTagsOnWalls(layout, halfWidth, halfDepth);
}

std::filesystem::path WriteSyntheticTagMap(const std::filesystem::path& world, const SyntheticWorldTarget& target,
                                           const std::vector<AR::Synth::SyntheticTag>& tags) {
    return AR::Synth::TagMapFile::Write(world, {target.blockId, tags});
}

}  // namespace Tessel::Vela::Toolbox::App
