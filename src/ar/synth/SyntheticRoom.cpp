/*
 * Draws a box-shaped room by casting a ray per pixel and colouring the point it hits. ShadeLinear
 * finds the nearest of the six planes, picks a procedural texture or a tag for that point, and
 * applies the light. Render turns pixels into rays and spreads the rows over threads, which only
 * read the room. The textures come from hashes of grid cells, so a point on a wall looks the same
 * from every frame and viewpoint. SetTags must not run during a render, since it replaces the
 * lists the rays read.
 */
#include "ar/synth/SyntheticRoom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

namespace Tessel::AR::Synth {

namespace {

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    // Negative cells wrap to large unsigned values, which is well defined, so the textures
    // continue across zero.
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float Lattice(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    return static_cast<float>(Hash(x, y, seed) & 0xFFFFu) / 65535.0f;
}

// Smooth value noise in [0, 1].
float Noise(float x, float y, std::uint32_t seed) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const auto ix = static_cast<std::int32_t>(fx);
    const auto iy = static_cast<std::int32_t>(fy);
    float tx = x - fx;
    float ty = y - fy;
    // The easing has zero slope at 0 and 1, so neighbouring cells join without visible creases.
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const float a = Lattice(ix, iy, seed);
    const float b = Lattice(ix + 1, iy, seed);
    const float c = Lattice(ix, iy + 1, seed);
    const float d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Detail(float u, float v, std::uint32_t seed) {
    // The weights add up to 1, keeping the result in [0, 1]. The two layers have cells of about 17
    // cm and 4 cm, giving the walls both coarse and fine structure.
    return 0.6f * Noise(u * 6.0f, v * 6.0f, seed) + 0.4f * Noise(u * 23.0f, v * 23.0f, seed + 7u);
}

glm::vec3 PanelColour(std::uint32_t h) {
    static const glm::vec3 palette[] = {{0.85f, 0.30f, 0.25f}, {0.25f, 0.55f, 0.85f}, {0.95f, 0.80f, 0.25f},
                                        {0.30f, 0.70f, 0.40f}, {0.60f, 0.35f, 0.70f}, {0.90f, 0.90f, 0.88f}};
    return palette[h % 6u];
}

// A wall texture: a grid of 1 m panels, some carrying a coloured inset, over noise.
glm::vec3 WallTexture(float u, float v, std::uint32_t wall) {
    const auto cellU = static_cast<std::int32_t>(std::floor(u));
    const auto cellV = static_cast<std::int32_t>(std::floor(v));
    const float inU = u - std::floor(u);
    const float inV = v - std::floor(v);
    const std::uint32_t h = Hash(cellU, cellV, wall);
    glm::vec3 colour(0.78f, 0.76f, 0.72f);
    // Different bits of one hash choose whether a panel has an inset, its margin (0.12, 0.22 or
    // 0.32 m) and its colour. When the hash divides by 3, the panel stays plain.
    if (h % 3u != 0u) {
        const float margin = 0.12f + 0.1f * static_cast<float>((h >> 8) % 3u);
        if (inU > margin && inU < 1.0f - margin && inV > margin && inV < 1.0f - margin) colour = PanelColour(h >> 4);
    }
    if (inU < 0.02f || inV < 0.02f) colour *= 0.35f;  // grout lines
    // The wall number seeds both the panels and the noise, so walls differ. The noise scales the
    // colour by 0.75 to 1.25, and values above 1 are clamped only after lighting.
    return colour * (0.75f + 0.5f * Detail(u, v, wall + 11u));
}

glm::vec3 FloorTexture(float x, float z) {
    // Half-metre squares. Flooring before the conversion keeps the pattern regular across zero: x
    // = -0.3 falls in cell -1, where a plain cast would give 0 and double the square there.
    const auto checker =
        (static_cast<std::int32_t>(std::floor(x * 2.0f)) + static_cast<std::int32_t>(std::floor(z * 2.0f))) & 1;
    const glm::vec3 colour = checker ? glm::vec3(0.82f, 0.80f, 0.74f) : glm::vec3(0.28f, 0.30f, 0.34f);
    return colour * (0.7f + 0.6f * Detail(x, z, 3u));
}

glm::vec3 CeilingTexture(float x, float z) {
    const float lines = (std::fmod(std::fabs(x), 1.5f) < 0.04f || std::fmod(std::fabs(z), 1.5f) < 0.04f) ? 0.6f : 1.0f;
    return glm::vec3(0.92f, 0.92f, 0.95f) * lines * (0.85f + 0.3f * Detail(x, z, 5u));
}

// The colour of a tag at a point of its plane (tag coordinates), or nothing outside the tag.
std::optional<float> TagValue(const SyntheticTag& tag, const TagCellGrid& cells, const glm::vec3& local) {
    // The tag's size covers only TagBorderCells cells, while the grid drawn is TagCells wide, so
    // the drawn area is measured in cells of that size rather than taken from the size directly.
    const float cell = tag.size / static_cast<float>(TagBorderCells);
    const float half = cell * static_cast<float>(TagCells) * 0.5f;
    // Every wall hit is tested against each tag, so the 1 mm depth limit is what rejects tags
    // hanging on other walls.
    if (std::fabs(local.z) > 1e-3f || std::fabs(local.x) >= half || std::fabs(local.y) >= half) return std::nullopt;
    const int column = std::clamp(static_cast<int>(std::floor((local.x + half) / cell)), 0, TagCells - 1);
    // Row 0 is the top of the grid while the tag's y axis points up, hence the subtraction from
    // half.
    const int row = std::clamp(static_cast<int>(std::floor((half - local.y) / cell)), 0, TagCells - 1);
    return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] ? 0.93f : 0.06f;
}

}  // namespace

void SyntheticRoom::SetTags(std::vector<SyntheticTag> wallTags) {
    // The two lists are paired by index. The cells are built in a local list first, so an
    // exception while building them leaves the old pair intact.
    std::vector<TagCellGrid> cells;
    for (const SyntheticTag& tag : wallTags) cells.push_back(TagCellsOf(tag.id));
    tags = std::move(wallTags);
    tagCells = std::move(cells);
}

glm::u8vec3 SyntheticRoom::Shade(const glm::vec3& origin, const glm::vec3& direction) const {
    const glm::vec3 colour = ShadeLinear(origin, direction);
    // Adding 0.5 rounds to the nearest level; the colour is already clamped to 1, so the largest
    // value, 255.5, still converts to 255.
    return glm::u8vec3(colour * 255.0f + 0.5f);
}

glm::vec3 SyntheticRoom::ShadeLinear(const glm::vec3& origin, const glm::vec3& direction, bool* onTag) const {
    if (onTag != nullptr) *onTag = false;
    float best = std::numeric_limits<float>::infinity();
    int surface = -1;
    // Keeps the nearest plane in front of the origin. From inside the box, that is the surface the
    // ray meets first, so the hit needs no check against the wall's edges. The distance counts in
    // lengths of the direction, which need not be a unit vector.
    auto consider = [&](float plane, float originValue, float directionValue, int id) {
        if (std::fabs(directionValue) < 1e-9f) return;
        const float t = (plane - originValue) / directionValue;
        // The small minimum keeps a ray from hitting a plane its origin lies on.
        if (t > 1e-4f && t < best) {
            best = t;
            surface = id;
        }
    };
    consider(0.0f, origin.y, direction.y, 0);
    consider(height, origin.y, direction.y, 1);
    consider(-halfWidth, origin.x, direction.x, 2);
    consider(halfWidth, origin.x, direction.x, 3);
    consider(-halfDepth, origin.z, direction.z, 4);
    consider(halfDepth, origin.z, direction.z, 5);
    if (surface < 0) return glm::vec3(0.0f);

    const glm::vec3 hit = origin + direction * best;
    glm::vec3 colour;
    switch (surface) {
    case 0: colour = FloorTexture(hit.x, hit.z); break;
    case 1: colour = CeilingTexture(hit.x, hit.z); break;
    case 2:
    // The offset makes the panel grid start at the room's corner instead of its middle.
    case 3: colour = WallTexture(hit.z + halfDepth, hit.y, static_cast<std::uint32_t>(surface)); break;
    default: colour = WallTexture(hit.x + halfWidth, hit.y, static_cast<std::uint32_t>(surface)); break;
    }
    if (surface >= 2) {
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const glm::vec3 local = glm::inverse(tags[i].poseInMap.rotation) * (hit - tags[i].poseInMap.position);
            if (const std::optional<float> value = TagValue(tags[i], tagCells[i], local)) {
                colour = glm::vec3(*value);
                if (onTag != nullptr) *onTag = true;
                // Where tags overlap, the first in the list wins.
                break;
            }
        }
    }
    // Light from a lamp under the ceiling, and darker corners near the floor.
    const glm::vec3 lamp(0.0f, height - 0.2f, 0.0f);
    const float distance = glm::length(hit - lamp);
    // Full light at the lamp, falling towards 0.55 with distance: at 5 m it is 0.55 + 0.45 / 2 =
    // 0.775.
    float light = 0.55f + 0.45f / (1.0f + 0.04f * distance * distance);
    // Walls lose up to a fifth of their light near the floor: 0.8 at the floor, 0.9 at 0.3 m, and
    // full from 0.6 m upwards.
    if (surface >= 2) light *= 0.8f + 0.2f * std::min(hit.y / 0.6f, 1.0f);
    return glm::clamp(colour * light * brightness, glm::vec3(0.0f), glm::vec3(1.0f));
}

std::vector<std::uint8_t> SyntheticRoom::Render(const Pose& cameraInMap, const CameraParametersData& camera,
                                                int threads) const {
    const int width = camera.size.x;
    const int height = camera.size.y;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(std::max(width, 0)) *
                                  static_cast<std::size_t>(std::max(height, 0)) * 3);
    if (width <= 0 || height <= 0) return rgb;
    const glm::mat3 rotation = glm::mat3_cast(cameraInMap.rotation);
    auto renderRows = [&](int first, int step) {
        for (int row = first; row < height; row += step) {
            std::uint8_t* out = rgb.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * 3;
            // Rows count downwards while the camera's y axis points up, so the sign is flipped.
            const float y = -(static_cast<float>(row) - camera.principalPoint.y) / camera.focalLength.y;
            for (int column = 0; column < width; ++column) {
                const float x = (static_cast<float>(column) - camera.principalPoint.x) / camera.focalLength.x;
                bool onTag = false;
                glm::vec3 linear = ShadeLinear(cameraInMap.position, rotation * glm::vec3(x, y, 1.0f), &onTag);
                // Only pixels whose first ray meets a tag pay for 16 more, because the hard black
                // and white edges would otherwise show stair steps. The offsets run from -0.375 to
                // +0.375 pixel, and samples that miss the tag blend in the wall.
                if (onTag) {
                    // 4 x 4 samples over the pixel's area.
                    linear = glm::vec3(0.0f);
                    for (int sy = 0; sy < 4; ++sy) {
                        const float subY = y - ((static_cast<float>(sy) - 1.5f) * 0.25f) / camera.focalLength.y;
                        for (int sx = 0; sx < 4; ++sx) {
                            const float subX = x + ((static_cast<float>(sx) - 1.5f) * 0.25f) / camera.focalLength.x;
                            linear += ShadeLinear(cameraInMap.position, rotation * glm::vec3(subX, subY, 1.0f));
                        }
                    }
                    linear /= 16.0f;
                }
                const glm::u8vec3 colour(linear * 255.0f + 0.5f);
                out[0] = colour.r;
                out[1] = colour.g;
                out[2] = colour.b;
                out += 3;
            }
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, so at least one thread is
    // assumed.
    int count = threads > 0 ? threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    count = std::min(count, height);
    std::vector<std::jthread> workers;
    // Each thread takes every count-th row, with the caller starting at row 0: of four threads,
    // the second draws rows 1, 5, 9. No two threads write the same bytes, so no lock is needed,
    // and costly tag rows are shared out.
    for (int i = 1; i < count; ++i) workers.emplace_back(renderRows, i, count);
    renderRows(0, count);
    return rgb;
}

}  // namespace Tessel::AR::Synth
