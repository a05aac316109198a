// TagMapFile: the tag map of one block of a vela-localcloud world (world/tags/<blockId>.json), which
// the world's reference localizer solves camera poses from: the tag family, and per tag its id, its
// size (side of the black square, metres) and its pose in the block's frame (16 numbers,
// column-major; tag frame as in ar/synth/SyntheticTags.h). The synthetic generator writes it for the
// block its recording is made in. See docs/localization-exchange.md. Written atomically.
// Pure apart from the files; thread-safe.
#pragma once

#include "ar/synth/SyntheticTags.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Tessel::AR::Synth {

struct TagMap {
    std::string blockId;
    std::vector<SyntheticTag> tags;  // poses in the block's frame
};

class TagMapFile {
public:
    // world/tags/<blockId>.json; throws std::runtime_error when `blockId` is not an id (base/PathIds.h).
    static std::filesystem::path PathFor(const std::filesystem::path& world, const std::string& blockId);
    static std::string ToJson(const TagMap& map);
    // Writes world/tags/<blockId>.json (creating the folder). Throws Engine::FileError or
    // std::filesystem::filesystem_error.
    static std::filesystem::path Write(const std::filesystem::path& world, const TagMap& map);
    // Reads a tag map (for pictures of the block: where its tags hang). Throws std::runtime_error
    // naming the file and the fault for one that cannot be read or is not a tag map.
    static TagMap Read(const std::filesystem::path& file);
};

}  // namespace Tessel::AR::Synth
