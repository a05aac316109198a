// Solves where a camera is in a block from tag corners it sees: a perspective-n-point problem over
// every matched corner, with outlier rejection (RANSAC) and a final Levenberg–Marquardt refinement on
// the inliers, through OpenCV's calib3d. Scene coordinates (left-handed, y up; a camera looks along
// +z with +y up in its image) are turned into OpenCV's (y down) and back here. Pure; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace Tessel::Vela::LocalCloud {

struct PinholeCamera {
    double Fx = 0, Fy = 0, Cx = 0, Cy = 0;  // pixels of the sent image
};

struct CornerMatch {
    std::array<double, 3> Block{};  // the corner in the block's frame
    std::array<double, 2> Pixel{};  // where the image shows it (x right, y down)
};

struct PoseSolution {
    std::array<double, 16> BlockInCamera{};  // block to camera, column-major
    int Inliers = 0;
    double RmsPixels = 0;      // reprojection error over the inliers
    double PositionSigma = 0;  // standard deviation of the camera's position the fit leaves, in block units
};

struct PoseSolverSettings {
    int MinCorners = 8;         // fewer inliers than this: no pose
    double InlierPixels = 3.0;  // RANSAC's reprojection threshold
    double MaxRmsPixels = 2.0;  // a refined pose fitting worse than this is refused
    // A pose whose corners pin the camera's position down worse than this (metres) is refused: a few small,
    // far tags fit to a pixel yet leave decimetres of depth open. The spread is propagated from the
    // corners' pixel noise (the fit's residual, at least MinPixelNoise) through the fit's Jacobian.
    double MaxPositionSigma = 0.20;
    double MinPixelNoise = 0.25;
};

std::optional<PoseSolution> SolveCameraPose(const std::vector<CornerMatch>& matches, const PinholeCamera& camera,
                                            const PoseSolverSettings& settings = {});

}  // namespace Tessel::Vela::LocalCloud
