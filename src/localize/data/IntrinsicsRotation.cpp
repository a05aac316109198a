/*
 * Maps image size, focal length and principal point into the rotated image. The three functions
 * test the same angles and must agree, since their results describe one camera.
 */
#include "localize/data/IntrinsicsRotation.h"

namespace Tessel::Vela::Validation::Data {

std::array<std::int32_t, 2> RotateSize(const CameraIntrinsics& camera, std::int32_t rotate) {
    const auto [width, height] = camera.size;
    if (rotate == 90 || rotate == -90) return {height, width};
    return {width, height};
}

std::array<float, 2> RotateFocalLength(const CameraIntrinsics& camera, std::int32_t rotate) {
    const auto [fx, fy] = camera.focalLength;
    if (rotate == 90 || rotate == -90) return {fy, fx};
    return {fx, fy};
}

std::array<float, 2> RotatePrincipalPoint(const CameraIntrinsics& camera, std::int32_t rotate) {
    const float width = static_cast<float>(camera.size[0]);
    const float height = static_cast<float>(camera.size[1]);
    const auto [cx, cy] = camera.principalPoint;
    // The point moves with the pixels. For 1920x1080 and (950, 530), 90 gives (550, 950), -90
    // gives (530, 970) and 180 gives (970, 550).
    switch (rotate) {
    case 90: return {height - cy, cx};
    case -90: return {cy, width - cx};
    case 180: return {width - cx, height - cy};
    default: return {cx, cy};
    }
}

}  // namespace Tessel::Vela::Validation::Data
