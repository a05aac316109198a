#include "ar/synth/SyntheticWorldTile.h"

#include "ar/synth/SyntheticRoomMesh.h"
#include "ar/synth/WorldFiles.h"
#include "base/AtomicFile.h"
#include "base/PathIds.h"
#include "mapscene/TileMeshGlb.h"

#include <algorithm>
#include <stdexcept>

namespace Tessel::AR::Synth {
namespace {

// The tile address the world's block storage lists for `blockId`; empty when none (also when the
// list cannot be read: the tile is an extra of the world, not something the recording needs).
std::string TileAddress(const std::filesystem::path& world, const std::string& blockId) {
    const auto text = Engine::ReadFile(world / "blockservices.json");
    if (!text) return {};
    simdjson::dom::parser parser;
    simdjson::dom::element storages;
    if (parser.parse(*text).get(storages) != simdjson::SUCCESS) return {};
    const auto block = FindListedBlock(storages, blockId);
    return block ? StringMember(*block, "tvmUrl") : std::string();
}

// The file name of a tile address (its last path part); empty when it has none or it is no id.glb.
std::string TileFileName(const std::string& address) {
    const auto slash = address.rfind('/');
    if (slash == std::string::npos || slash + 1 == address.size()) return {};
    const std::string name = address.substr(slash + 1);
    // The file is named by the address's last part: ".glb" after an id, nothing else.
    if (!name.ends_with(".glb") || !Engine::IsPathId(std::string_view(name).substr(0, name.size() - 4))) return {};
    return name;
}

std::filesystem::path WriteRoomTile(const std::filesystem::path& world, const std::string& name) {
    const std::filesystem::path file = world / "tiles" / name;
    std::filesystem::create_directories(file.parent_path());
    Engine::WriteFileAtomically(file, MapScene::WriteGlbTile(BuildRoomMesh(SyntheticRoom{})));
    return file;
}

}  // namespace

std::optional<std::filesystem::path> WriteSyntheticTile(const std::filesystem::path& world,
                                                        const SyntheticWorldTarget& target) {
    const std::string name = TileFileName(TileAddress(world, target.blockId));
    if (name.empty()) return std::nullopt;
    return WriteRoomTile(world, name);
}

std::vector<std::filesystem::path> WriteSyntheticTiles(const std::filesystem::path& world) {
    const std::filesystem::path listPath = world / "blockservices.json";
    simdjson::dom::parser parser;
    simdjson::dom::array storages;
    if (ParseWorldFile(parser, listPath).get_array().get(storages) != simdjson::SUCCESS)
        throw std::runtime_error(listPath.string() + ": not a list of block storage services");
    std::vector<std::string> names;
    auto add = [&names](simdjson::dom::element entry) {
        const std::string name = TileFileName(StringMember(entry, "tvmUrl"));
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const simdjson::dom::element storage : storages) {
        simdjson::dom::array blocks;
        if (!storage.is_object() || storage["blocks"].get_array().get(blocks) != simdjson::SUCCESS) continue;
        for (const simdjson::dom::element block : blocks) {
            add(block);
            simdjson::dom::array maps;
            if (!block.is_object() || block["clusterMaps"].get_array().get(maps) != simdjson::SUCCESS) continue;
            for (const simdjson::dom::element map : maps) add(map);
        }
    }
    std::vector<std::filesystem::path> written;
    for (const std::string& name : names) written.push_back(WriteRoomTile(world, name));
    return written;
}

}  // namespace Tessel::AR::Synth
