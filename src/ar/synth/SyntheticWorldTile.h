// SyntheticWorldTile: the map mesh tile a synthetic recording contributes to a vela-localcloud world —
// the synthetic room as a .glb, written (atomically) to world/tiles/ under the file name of the
// `tvmUrl` that the world's block storage lists for the located block, so that the server serves it
// at that address. A block without a tile address (or one whose last path part is no file name) gets
// none. WriteSyntheticTiles gives every block and cluster map the world lists a tile, so that every
// tile address of a sample world serves one. Pure apart from the files; thread-safe.
#pragma once

#include "ar/synth/SyntheticWorld.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace Tessel::AR::Synth {

// The path written, or none when the block lists no tile address. Throws Engine::FileError.
std::optional<std::filesystem::path> WriteSyntheticTile(const std::filesystem::path& world,
                                                        const SyntheticWorldTarget& target);

// The room as the tile of every block and cluster map of the world's block storage that lists a tile
// address (each file name once); returns the paths written, in the order the world lists them.
// Throws std::runtime_error when blockservices.json cannot be read or is no list, Engine::FileError.
std::vector<std::filesystem::path> WriteSyntheticTiles(const std::filesystem::path& world);

}  // namespace Tessel::AR::Synth
