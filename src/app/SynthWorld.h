// The part of a vela-localcloud world that a synthetic recording contributes: the tag map of the
// block the recording is made in (world/tags/<blockId>.json, ar/synth/TagMapFile.h), from which a
// server started on that world localizes the recording's frames by the tags they show. The block is
// a map of the service in the world's services.json (the first one unless named), named as the
// world's block storage services name it; its frame is the synthetic room's. Its tags get ids that no
// other block of the world uses. Throws std::runtime_error for a world without that service or block,
// Engine::FileError and std::filesystem::filesystem_error on file errors.
#pragma once

#include "ar/synth/SyntheticTags.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Tessel::Vela::Toolbox::App {

struct SyntheticWorldTarget {
    std::string appId;
    std::string blockId;
    std::string blockName;
};

// The service and block of the world the recording is made in; run it before making the recording.
// `blockId` empty: the service's first map.
SyntheticWorldTarget FindSyntheticWorldTarget(const std::filesystem::path& world, const std::string& appId,
                                              const std::string& blockId = {});

// The block's tags for a layout (count, size, heights; the ids are chosen here).
std::vector<AR::Synth::SyntheticTag> PlanSyntheticTags(const std::filesystem::path& world,
                                                       const SyntheticWorldTarget& target, AR::Synth::TagLayout layout,
                                                       float halfWidth, float halfDepth);

// Writes the block's tag map; returns its path.
std::filesystem::path WriteSyntheticTagMap(const std::filesystem::path& world, const SyntheticWorldTarget& target,
                                           const std::vector<AR::Synth::SyntheticTag>& tags);

}  // namespace Tessel::Vela::Toolbox::App
