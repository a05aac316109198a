// SyntheticWorld: the part of a vela-localcloud world that a synthetic recording contributes — the
// tag map of the block the recording is made in (world/tags/<blockId>.json, TagMapFile.h), from which
// a server started on that world localizes the recording's frames by the tags they show. The block is
// a map of the service in the world's services.json (the first one unless named), named as the
// world's block storage services (blockservices.json) name it; its frame is the synthetic room's. Its
// tags get the lowest ids that no other block of the world uses. The block's mesh tile is SyntheticWorldTile.h.
// Throws std::runtime_error for a world without that service or block or with a file that is not
// what it should be, Engine::FileError and std::filesystem::filesystem_error on file errors.
// Pure apart from the files; thread-safe.
#pragma once

#include "ar/synth/SyntheticTags.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Tessel::AR::Synth {

struct SyntheticWorldTarget {
    std::string appId;
    std::string blockId;
    std::string blockName;  // empty when no block storage service of the world lists the block
};

// The service and block of the world the recording is made in; run it before making the recording.
// `blockId` empty: the service's first map.
SyntheticWorldTarget FindSyntheticWorldTarget(const std::filesystem::path& world, const std::string& appId,
                                              const std::string& blockId = {});

// The block's tags for a layout (count, size, heights; the ids are chosen here: the lowest run of
// `count` ids that the tag maps of the world's other blocks leave free, so the block's own old map
// does not count and planning it again gives the same ids).
std::vector<SyntheticTag> PlanSyntheticTags(const std::filesystem::path& world, const SyntheticWorldTarget& target,
                                            TagLayout layout, float halfWidth, float halfDepth);

// Writes the block's tag map (atomically); returns its path.
std::filesystem::path WriteSyntheticTagMap(const std::filesystem::path& world, const SyntheticWorldTarget& target,
                                           const std::vector<SyntheticTag>& tags);

}  // namespace Tessel::AR::Synth
