// SyntheticWorldTile: the map mesh tile a synthetic recording contributes to a vela-localcloud world —
// the synthetic room as a .glb, written (atomically) to world/tiles/ under the file name of the
// `tvmUrl` that the world's block storage lists for the located block, so that the server serves it
// at that address. A block without a tile address (or one whose last path part is no file name) gets
// none. Pure apart from the files; thread-safe.
#pragma once

#include "ar/synth/SyntheticWorld.h"

#include <filesystem>
#include <optional>

namespace Tessel::AR::Synth {

// The path written, or none when the block lists no tile address. Throws Engine::FileError.
std::optional<std::filesystem::path> WriteSyntheticTile(const std::filesystem::path& world,
                                                        const SyntheticWorldTarget& target);

}  // namespace Tessel::AR::Synth
