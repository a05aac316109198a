// LocalizationAlignmentFile: the alignment file a recording's maker puts into a vela-localcloud world
// (folder "localization/", docs/localization-exchange.md), so that the stand-in service localizes the
// recording's frames: the service's app id, the recording's name, the pose of the motion-tracking frame
// in the map frame, the map's blocks with their poses in the map frame, and every frame timestamp.
// Written atomically. Pure apart from the file; thread-safe.
#pragma once

#include "ar/frames/Pose.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Tessel::AR {

struct LocalizationAlignmentBlock {
    std::string blockId;
    std::string name;
    Pose poseInMap;  // block to map
};

struct LocalizationAlignment {
    std::string appId;
    std::string recording;
    Pose mapFromTracking;  // map coordinates = mapFromTracking · motion-tracking coordinates
    std::vector<LocalizationAlignmentBlock> blocks;
    std::vector<double> frameTimestamps;  // ascending
};

class LocalizationAlignmentFile {
public:
    // The file's JSON text.
    static std::string ToJson(const LocalizationAlignment& alignment);
    // Writes world/localization/<fileName> (creating the folder). Throws Engine::FileError or
    // std::filesystem::filesystem_error.
    static std::filesystem::path Write(const std::filesystem::path& world, const std::string& fileName,
                                       const LocalizationAlignment& alignment);
};

}  // namespace Tessel::AR
