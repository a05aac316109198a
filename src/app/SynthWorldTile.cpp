/*
 * Writes the default synthetic room as a mesh file into the world's tiles folder, named after the
 * last part of the address that the block storage file lists for the target block. When no usable
 * name can be had from that file, nothing is written and the result is empty.
 */
#include "app/SynthWorldTile.h"

#include "ar/synth/SyntheticRoomMesh.h"
#include "engine/AtomicFile.h"
#include "mapscene/TileMeshGlb.h"

#include <nlohmann/json.hpp>

namespace Tessel::Vela::Toolbox::App {
namespace {

// The tile address the world's block storage lists for `blockId`; empty when none.
std::string TileAddress(const std::filesystem::path& world, const std::string& blockId) {
    const auto text = Engine::ReadFile(world / "blockservices.json");
    if (!text) return {};
    // With exceptions turned off, bad JSON gives a discarded value, which is no array, so it ends
    // like a missing file: no address.
    const nlohmann::json storages = nlohmann::json::parse(*text, nullptr, false);
    if (!storages.is_array()) return {};
    for (const auto& storage : storages) {
        const auto blocks = storage.find("blocks");
        if (blocks == storage.end() || !blocks->is_array()) continue;
        for (const auto& block : *blocks) {
            if (block.is_object() && block.value("uuid", std::string()) == blockId)
                return block.value("tvmUrl", std::string());
        }
    }
    return {};
}

}  // namespace

std::optional<std::filesystem::path> WriteSyntheticTile(const std::filesystem::path& world,
                                                        const SyntheticWorldTarget& target) {
    const std::string address = TileAddress(world, target.blockId);
    const auto slash = address.rfind('/');
    // "a/b.glb" gives "b.glb"; an empty address has no slash, and "a/" has nothing after it, so
    // both give no tile.
    if (slash == std::string::npos || slash + 1 == address.size()) return std::nullopt;
    const std::string name = address.substr(slash + 1);
    // These two would name a folder instead of a file in it.
    if (name == "." || name == "..") return std::nullopt;
    const std::filesystem::path file = world / "tiles" / name;
    std::filesystem::create_directories(file.parent_path());
    Engine::WriteFileAtomically(file, MapScene::WriteGlbTile(AR::Synth::BuildRoomMesh(AR::Synth::SyntheticRoom{})));
    return file;
}

}  // namespace Tessel::Vela::Toolbox::App
