#include "localizer/TagPoseSolver.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tessel::Vela::LocalCloud {

namespace {

// RANSAC draws minimal sets of 5 corners; with fewer than this there is nothing to vote with.
constexpr size_t RansacPoints = 6;

cv::Vec3d CameraInBlock(const cv::Vec3d& rotation, const cv::Vec3d& translation) {
    cv::Matx33d r;
    cv::Rodrigues(rotation, r);
    return -(r.t() * translation);
}

// The spread of the camera's position, sqrt of the trace of its covariance: the pose's covariance
// sigma² (JᵀJ)⁻¹ from the reprojection Jacobian, carried to the position c = -Rᵀt numerically.
double PositionSigma(const std::vector<cv::Point3d>& objects, const cv::Mat& rotation, const cv::Mat& translation,
                     const cv::Matx33d& intrinsics, double pixelSigma) {
    std::vector<cv::Point2d> projected;
    cv::Mat jacobian;
    cv::projectPoints(objects, rotation, translation, intrinsics, cv::noArray(), projected, jacobian);
    const cv::Mat pose = jacobian.colRange(0, 6);
    cv::Mat information = pose.t() * pose;
    cv::Mat covariance;
    if (cv::invert(information, covariance, cv::DECOMP_SVD) == 0) return std::numeric_limits<double>::infinity();
    covariance *= pixelSigma * pixelSigma;
    const cv::Vec3d r0(rotation.at<double>(0), rotation.at<double>(1), rotation.at<double>(2));
    const cv::Vec3d t0(translation.at<double>(0), translation.at<double>(1), translation.at<double>(2));
    const cv::Vec3d c0 = CameraInBlock(r0, t0);
    cv::Mat carry(3, 6, CV_64F);
    constexpr double step = 1e-6;
    for (int k = 0; k < 6; ++k) {
        cv::Vec3d r = r0, t = t0;
        if (k < 3)
            r[k] += step;
        else
            t[k - 3] += step;
        const cv::Vec3d d = (CameraInBlock(r, t) - c0) / step;
        for (int row = 0; row < 3; ++row) carry.at<double>(row, k) = d[row];
    }
    const cv::Mat position = carry * covariance * carry.t();
    return std::sqrt(std::max(0.0, cv::trace(position)[0]));
}

}  // namespace

std::optional<PoseSolution> SolveCameraPose(const std::vector<CornerMatch>& matches, const PinholeCamera& camera,
                                            const PoseSolverSettings& settings) {
    if (static_cast<int>(matches.size()) < std::max(settings.MinCorners, 4)) return std::nullopt;
    // OpenCV's camera has +y down. Flipping y of both the block points and the camera keeps the
    // transform a rotation: block-in-camera (ours) = F · [R|t] · F with F = diag(1, -1, 1).
    std::vector<cv::Point3d> objects;
    std::vector<cv::Point2d> pixels;
    for (const CornerMatch& match : matches) {
        objects.emplace_back(match.Block[0], -match.Block[1], match.Block[2]);
        pixels.emplace_back(match.Pixel[0], match.Pixel[1]);
    }
    const cv::Matx33d intrinsics(camera.Fx, 0, camera.Cx, 0, camera.Fy, camera.Cy, 0, 0, 1);
    cv::Mat rotation, translation, inliers;
    try {
        if (objects.size() < RansacPoints) {
            // Too few to vote on outliers (one tag): every corner counts.
            if (!cv::solvePnP(objects, pixels, intrinsics, cv::noArray(), rotation, translation, false,
                              cv::SOLVEPNP_SQPNP))
                return std::nullopt;
            inliers = cv::Mat(static_cast<int>(objects.size()), 1, CV_32S);
            for (int i = 0; i < inliers.rows; ++i) inliers.at<int>(i) = i;
        } else if (!cv::solvePnPRansac(objects, pixels, intrinsics, cv::noArray(), rotation, translation, false, 200,
                                       static_cast<float>(settings.InlierPixels), 0.999, inliers, cv::SOLVEPNP_SQPNP)) {
            return std::nullopt;
        }
        if (inliers.rows < settings.MinCorners) return std::nullopt;
        std::vector<cv::Point3d> inlierObjects;
        std::vector<cv::Point2d> inlierPixels;
        for (int i = 0; i < inliers.rows; ++i) {
            const int index = inliers.at<int>(i);
            inlierObjects.push_back(objects[static_cast<size_t>(index)]);
            inlierPixels.push_back(pixels[static_cast<size_t>(index)]);
        }
        cv::solvePnPRefineLM(inlierObjects, inlierPixels, intrinsics, cv::noArray(), rotation, translation);

        std::vector<cv::Point2d> projected;
        cv::projectPoints(inlierObjects, rotation, translation, intrinsics, cv::noArray(), projected);
        double squares = 0;
        for (size_t i = 0; i < projected.size(); ++i) {
            const cv::Point2d d = projected[i] - inlierPixels[i];
            squares += d.dot(d);
        }
        PoseSolution solution;
        solution.Inliers = inliers.rows;
        solution.RmsPixels = std::sqrt(squares / static_cast<double>(projected.size()));
        if (!(solution.RmsPixels <= settings.MaxRmsPixels)) return std::nullopt;
        const double residuals = 2.0 * static_cast<double>(projected.size());
        const double pixelSigma = std::max(settings.MinPixelNoise,
                                           solution.RmsPixels * std::sqrt(residuals / std::max(1.0, residuals - 6.0)));
        solution.PositionSigma = PositionSigma(inlierObjects, rotation, translation, intrinsics, pixelSigma);
        if (!(solution.PositionSigma <= settings.MaxPositionSigma)) return std::nullopt;

        cv::Matx33d r;
        cv::Rodrigues(rotation, r);
        const double flip[3] = {1, -1, 1};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                solution.BlockInCamera[static_cast<size_t>(4 * column + row)] =
                    flip[row] * r(row, column) * flip[column];
            solution.BlockInCamera[static_cast<size_t>(12 + row)] = flip[row] * translation.at<double>(row);
        }
        solution.BlockInCamera[15] = 1;
        // Every inlier corner must lie in front of the camera.
        for (const cv::Point3d& point : inlierObjects) {
            const double depth = r(2, 0) * point.x + r(2, 1) * point.y + r(2, 2) * point.z + translation.at<double>(2);
            if (!(depth > 0)) return std::nullopt;
        }
        return solution;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

}  // namespace Tessel::Vela::LocalCloud
