// The map mesh tile a synthetic recording contributes to a vela-localcloud world: the synthetic room
// as a .glb, written to world/tiles/ under the file name of the `tvmUrl` that the world's block
// storage lists for the located block, so that the server serves it at that address. Blocks without a
// tile address get none.
#pragma once

#include "app/SynthWorld.h"

#include <filesystem>
#include <optional>

namespace Tessel::Vela::Toolbox::App {

// The path written, or none when the block lists no tile address. Throws Engine::FileError.
std::optional<std::filesystem::path> WriteSyntheticTile(const std::filesystem::path& world,
                                                        const SyntheticWorldTarget& target);

}  // namespace Tessel::Vela::Toolbox::App
