// Rotation of camera intrinsics into the orientation the localization service used.
//
// The service reports by how many degrees it rotated the image (ExtraInfo::rotate); result records keep
// both the raw intrinsics and the rotated ones. Only 90, -90 and 180 change anything; every other value
// (0, 270, anything else) leaves the values as they are:
//
//   r     size     focal length   principal point
//   90    (H, W)   (fy, fx)       (H - cy, cx)
//   -90   (H, W)   (fy, fx)       (cy, W - cx)
//   180   (W, H)   (fx, fy)       (W - cx, H - cy)
//
// Pure functions; thread-safe.
#pragma once

#include <array>
#include <cstdint>

namespace Tessel::Vela::Validation::Data {

// What the rotation needs of the camera parameters of a frame: image size (W, H) in pixels, focal
// length (fx, fy) and principal point (cx, cy) in pixels.
struct CameraIntrinsics {
    std::array<std::int32_t, 2> size{};
    std::array<float, 2> focalLength{};
    std::array<float, 2> principalPoint{};
};

std::array<std::int32_t, 2> RotateSize(const CameraIntrinsics& camera, std::int32_t rotate);
std::array<float, 2> RotateFocalLength(const CameraIntrinsics& camera, std::int32_t rotate);
std::array<float, 2> RotatePrincipalPoint(const CameraIntrinsics& camera, std::int32_t rotate);

}  // namespace Tessel::Vela::Validation::Data
