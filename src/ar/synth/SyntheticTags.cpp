#include "ar/synth/SyntheticTags.h"

#include <apriltag/tag36h11.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace Tessel::AR::Synth {

namespace {

// The family's code table, made once.
const apriltag_family_t& Family() {
    static const std::unique_ptr<apriltag_family_t, void (*)(apriltag_family_t*)> family(tag36h11_create(),
                                                                                         tag36h11_destroy);
    return *family;
}

}  // namespace

TagCellGrid TagCellsOf(int id) {
    const apriltag_family_t& family = Family();
    if (id < 0 || static_cast<std::uint32_t>(id) >= family.ncodes) {
        throw std::out_of_range(fmt::format("tag36h11 has no tag {}", id));
    }
    TagCellGrid cells{};
    // White outer ring, black ring and black data cells; the code's set bits are white.
    for (int row = 0; row < TagCells; ++row) {
        for (int column = 0; column < TagCells; ++column) {
            cells[row][column] = row == 0 || column == 0 || row == TagCells - 1 || column == TagCells - 1;
        }
    }
    const int borderStart = (family.total_width - family.width_at_border) / 2;
    const std::uint64_t code = family.codes[id];
    for (std::uint32_t bit = 0; bit < family.nbits; ++bit) {
        if ((code >> (family.nbits - bit - 1)) & 1u) {
            cells[family.bit_y[bit] + static_cast<std::uint32_t>(borderStart)]
                 [family.bit_x[bit] + static_cast<std::uint32_t>(borderStart)] = true;
        }
    }
    return cells;
}

std::vector<SyntheticTag> LayTagsOnWalls(const TagLayout& layout, float halfWidth, float halfDepth) {
    if (layout.count < 0 || layout.firstId < 0 || layout.firstId + layout.count > TagFamilySize) {
        throw std::invalid_argument(fmt::format("tags {} to {} are not all in tag36h11 (0 to {})", layout.firstId,
                                                layout.firstId + layout.count - 1, TagFamilySize - 1));
    }
    std::vector<SyntheticTag> tags;
    if (layout.count == 0) return tags;
    // Walk the walls' perimeter (counter-clockwise seen from above) and drop a tag every step,
    // half a step in from the start so that no tag sits on a corner.
    const float perimeter = 4.0f * (halfWidth + halfDepth);
    const float step = perimeter / static_cast<float>(layout.count);
    const float extent = layout.size * static_cast<float>(TagCells) / static_cast<float>(TagBorderCells);
    if (step < extent * 1.2f) {
        throw std::invalid_argument(fmt::format("{} tags of {} m do not fit on the walls", layout.count, layout.size));
    }
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    for (int i = 0; i < layout.count; ++i) {
        float along = (static_cast<float>(i) + 0.5f) * step;
        glm::vec3 position;
        glm::vec3 inward;
        const float wallX = 2.0f * halfWidth;
        const float wallZ = 2.0f * halfDepth;
        if (along < wallX) {  // z = -halfDepth, walking +x
            position = {-halfWidth + along, 0.0f, -halfDepth};
            inward = {0.0f, 0.0f, 1.0f};
        } else if ((along -= wallX) < wallZ) {  // x = +halfWidth, walking +z
            position = {halfWidth, 0.0f, -halfDepth + along};
            inward = {-1.0f, 0.0f, 0.0f};
        } else if ((along -= wallZ) < wallX) {  // z = +halfDepth, walking -x
            position = {halfWidth - along, 0.0f, halfDepth};
            inward = {0.0f, 0.0f, -1.0f};
        } else {  // x = -halfWidth, walking -z
            along -= wallX;
            position = {-halfWidth, 0.0f, halfDepth - along};
            inward = {1.0f, 0.0f, 0.0f};
        }
        // Keep the whole tag on its wall, clear of the corners.
        const float margin = extent * 0.6f;
        position.x = std::clamp(position.x, -halfWidth + margin, halfWidth - margin);
        position.z = std::clamp(position.z, -halfDepth + margin, halfDepth - margin);
        if (inward.x != 0.0f) position.x = inward.x > 0 ? -halfWidth : halfWidth;
        if (inward.z != 0.0f) position.z = inward.z > 0 ? -halfDepth : halfDepth;
        position.y = i % 2 == 0 ? layout.lowHeight : layout.highHeight;
        // The viewer looks at the wall, against the inward normal: that is the tag's +z.
        tags.push_back({layout.firstId + i, {position, glm::quatLookAtLH(-inward, up)}, layout.size});
    }
    return tags;
}

std::array<glm::vec3, 4> TagCornersInMap(const SyntheticTag& tag) {
    const float h = tag.size * 0.5f;
    return {tag.poseInMap.TransformPoint({-h, -h, 0.0f}), tag.poseInMap.TransformPoint({h, -h, 0.0f}),
            tag.poseInMap.TransformPoint({h, h, 0.0f}), tag.poseInMap.TransformPoint({-h, h, 0.0f})};
}

}  // namespace Tessel::AR::Synth
