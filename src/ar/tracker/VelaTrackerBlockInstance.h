// VelaTrackerBlockInstance: one block the localization service located a frame in — the block's id
// (GUID text), its display name and its pose relative to the camera of the sent frame (block
// coordinates to camera coordinates; the camera looks along +z, scene axes). A plain value copied out
// of the response; nothing to release. No thread affinity.
#pragma once

#include "ar/tracker/Matrix44F.h"

#include <string>
#include <utility>

namespace Tessel::AR {

class VelaTrackerBlockInstance {
public:
    VelaTrackerBlockInstance() = default;
    VelaTrackerBlockInstance(std::string blockId, std::string name, Matrix44F pose)
        : id(std::move(blockId)), blockName(std::move(name)), blockPose(pose) {}

    const std::string& blockId() const { return id; }
    const std::string& name() const { return blockName; }
    const Matrix44F& pose() const { return blockPose; }

    bool operator==(const VelaTrackerBlockInstance&) const = default;

private:
    std::string id;
    std::string blockName;
    Matrix44F blockPose;
};

}  // namespace Tessel::AR
