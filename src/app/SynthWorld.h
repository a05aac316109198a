// The part of a vela-localcloud world that a synthetic recording contributes: its alignment file
// (world/localization/<recording name>.json, docs/localization-exchange.md), so that a server started
// on that world localizes the recording's frames for one service. The located block is the first map
// of the service in the world's services.json, named as the world's block storage services name it,
// at the origin of the map frame. Throws std::runtime_error for a world without that service (or
// without maps), Engine::FileError and std::filesystem::filesystem_error on file errors.
#pragma once

#include "ar/SensorReadings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Tessel::Vela::Toolbox::App {

struct SyntheticAlignmentTarget {
    std::string appId;
    std::string blockId;
    std::string blockName;
};

// The service and block of the world the alignment will name; run it before making the recording.
SyntheticAlignmentTarget FindSyntheticAlignmentTarget(const std::filesystem::path& world, const std::string& appId);

// Writes the alignment file of the recording; returns its path.
std::filesystem::path WriteSyntheticAlignment(const std::filesystem::path& world, const SyntheticAlignmentTarget& target,
                                              const std::filesystem::path& stream,
                                              const std::vector<AR::SensorReadings>& readings);

}  // namespace Tessel::Vela::Toolbox::App
