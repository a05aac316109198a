// SyntheticTags: AprilTag markers of the tag36h11 family for the synthetic room. A tag is a square of
// 10 x 10 cells: a white outer ring, a black ring and 6 x 6 data cells that spell the tag's code from
// the family's code table (libapriltag's). Its `size` is the side of the black square (8 cells), as
// detectors and tag maps measure it.
//
// A tag's frame: origin at its centre, +x to the right and +y up as a viewer facing it sees it, +z
// away from the viewer into the wall. Its corners, in the order tag maps and the reference localizer
// use (bottom-left, bottom-right, top-right, top-left): (-s/2,-s/2), (s/2,-s/2), (s/2,s/2), (-s/2,s/2).
//
// Pure values and functions; thread-safe.
#pragma once

#include "ar/frames/Pose.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Tessel::AR::Synth {

inline constexpr int TagCells = 10;        // cells across a whole tag, white ring included
inline constexpr int TagBorderCells = 8;   // cells across the black square
inline constexpr int TagFamilySize = 587;  // codes of tag36h11

struct SyntheticTag {
    int id = 0;
    Pose poseInMap;     // tag to map
    float size = 0.3f;  // metres, side of the black square

    bool operator==(const SyntheticTag&) const = default;
};

// How tags are spread over the room's walls for one block.
struct TagLayout {
    int count = 24;           // tags, spread evenly along the walls; 0: none
    int firstId = 0;          // ids firstId .. firstId + count - 1 (must stay below TagFamilySize)
    float size = 0.3f;        // metres
    float lowHeight = 1.25f;  // centre heights, alternating along the walls
    float highHeight = 1.85f;
};

// The cells of a tag, row 0 at the top as a viewer sees it: true is white. Throws
// std::out_of_range for an id outside the family.
using TagCellGrid = std::array<std::array<bool, TagCells>, TagCells>;
TagCellGrid TagCellsOf(int id);

// The tags of a layout on the walls of a box room (x = ±halfWidth, z = ±halfDepth), facing inwards.
// Throws std::invalid_argument for ids outside the family or a count that does not fit.
std::vector<SyntheticTag> LayTagsOnWalls(const TagLayout& layout, float halfWidth, float halfDepth);

// The four corners of a tag in the map frame, in the order above.
std::array<glm::vec3, 4> TagCornersInMap(const SyntheticTag& tag);

}  // namespace Tessel::AR::Synth
