// The tag maps of a world (world/tags/<blockId>.json): for a block, the AprilTags fixed in it, each
// with its id, the side of its black square in metres and its pose in the block's frame. The
// reference localizer finds a camera in a block from the tags of its map that a frame shows.
// A tag's frame: origin at its centre, +x right and +y up as a viewer facing it sees it, +z into the
// wall (coordinates of the scene: left-handed, y up).
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Tessel::Vela::LocalCloud {

struct MapTag {
    int Id = 0;
    double Size = 0;
    std::array<double, 16> Pose{};  // tag to block, column-major

    // The corners in the block's frame: bottom-left, bottom-right, top-right, top-left as a viewer
    // facing the tag sees them.
    std::array<std::array<double, 3>, 4> Corners() const;
};

struct TagMap {
    std::string BlockId;
    std::string Family;  // "tag36h11", the only family served
    std::vector<MapTag> Tags;

    const MapTag* Find(int id) const;
};

// Reads every "tags/*.json" of the folder, keyed by block id. Throws WorldError naming the file for
// a map that does not read (not JSON, a family other than tag36h11, a tag id used twice, a size that
// is not positive, a pose that is not 16 finite numbers of a rigid transform, a file name that is
// not its block id).
std::map<std::string, TagMap> ReadTagMaps(const std::filesystem::path& folder);

}  // namespace Tessel::Vela::LocalCloud
