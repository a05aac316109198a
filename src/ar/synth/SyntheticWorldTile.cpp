#include "ar/synth/SyntheticWorldTile.h"

#include "ar/synth/SyntheticRoomMesh.h"
#include "ar/synth/WorldFiles.h"
#include "base/AtomicFile.h"
#include "base/PathIds.h"
#include "mapscene/TileMeshGlb.h"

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

}  // namespace

std::optional<std::filesystem::path> WriteSyntheticTile(const std::filesystem::path& world,
                                                        const SyntheticWorldTarget& target) {
    const std::string address = TileAddress(world, target.blockId);
    const auto slash = address.rfind('/');
    if (slash == std::string::npos || slash + 1 == address.size()) return std::nullopt;
    const std::string name = address.substr(slash + 1);
    // The file is named by the address's last part: ".glb" after an id, nothing else.
    if (!name.ends_with(".glb") || !Engine::IsPathId(std::string_view(name).substr(0, name.size() - 4))) {
        return std::nullopt;
    }
    const std::filesystem::path file = world / "tiles" / name;
    std::filesystem::create_directories(file.parent_path());
    Engine::WriteFileAtomically(file, MapScene::WriteGlbTile(BuildRoomMesh(SyntheticRoom{})));
    return file;
}

}  // namespace Tessel::AR::Synth
