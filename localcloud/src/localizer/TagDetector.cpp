#include "localizer/TagDetector.h"

#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>

#include <algorithm>
#include <cmath>

namespace Tessel::Vela::LocalCloud {

namespace {

// libapriltag puts the centre of the top-left pixel at (0.5, 0.5); detections report centres at whole
// numbers, as camera intrinsics do.
constexpr double PixelCentre = 0.5;

apriltag_detector_t* MakeDetector(apriltag_family_t* family, const TagDetectorSettings& settings, float decimate) {
    apriltag_detector_t* detector = apriltag_detector_create();
    apriltag_detector_add_family_bits(detector, family, settings.BitsCorrected);
    detector->quad_decimate = decimate;
    detector->quad_sigma = settings.QuadSigma;
    detector->refine_edges = settings.RefineEdges;
    detector->decode_sharpening = settings.DecodeSharpening;
    detector->nthreads = settings.Threads;
    return detector;
}

// Runs one detector on a window of the picture; corners in the window's pixels.
std::vector<TagDetection> Run(apriltag_detector_t* detector, const GreyImage& image, int x, int y, int width,
                              int height) {
    std::vector<TagDetection> found;
    image_u8_t view{width, height, image.Width,
                    const_cast<uint8_t*>(image.Pixels.data()) + static_cast<std::size_t>(y) * image.Width + x};
    zarray_t* detections = apriltag_detector_detect(detector, &view);
    for (int i = 0; i < zarray_size(detections); ++i) {
        apriltag_detection_t* detection = nullptr;
        zarray_get(detections, i, &detection);
        TagDetection tag;
        tag.Id = detection->id;
        tag.Hamming = detection->hamming;
        tag.DecisionMargin = detection->decision_margin;
        for (int c = 0; c < 4; ++c) {
            tag.Corners[c] = {detection->p[c][0] - PixelCentre, detection->p[c][1] - PixelCentre};
        }
        found.push_back(tag);
    }
    apriltag_detections_destroy(detections);
    return found;
}

}  // namespace

struct TagDetector::Native {
    apriltag_family_t* Family = tag36h11_create();
    apriltag_detector_t* Coarse;  // finds the tags, on the decimated picture
    apriltag_detector_t* Fine;    // reads their corners again at full resolution; null without

    explicit Native(const TagDetectorSettings& settings)
        : Coarse(MakeDetector(Family, settings, settings.QuadDecimate)),
          Fine(settings.FullResolutionCorners ? MakeDetector(Family, settings, 1.0f) : nullptr) {}
    ~Native() {
        apriltag_detector_destroy(Coarse);
        if (Fine != nullptr) apriltag_detector_destroy(Fine);
        tag36h11_destroy(Family);
    }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
};

TagDetector::TagDetector(TagDetectorSettings value) : settings(value) {}

TagDetector::~TagDetector() = default;

std::unique_ptr<TagDetector::Native> TagDetector::Acquire() {
    {
        std::lock_guard guard(lock);
        if (!idle.empty()) {
            std::unique_ptr<Native> native = std::move(idle.back());
            idle.pop_back();
            return native;
        }
    }
    return std::make_unique<Native>(settings);
}

void TagDetector::Release(std::unique_ptr<Native> native) {
    std::lock_guard guard(lock);
    idle.push_back(std::move(native));
}

std::vector<TagDetection> TagDetector::Detect(const GreyImage& image) {
    if (image.Width <= 0 || image.Height <= 0) return {};
    std::unique_ptr<Native> native = Acquire();
    const float decimate = std::clamp(static_cast<float>(image.Width) / static_cast<float>(settings.MinimumQuadWidth),
                                      1.0f, std::max(1.0f, settings.QuadDecimate));
    native->Coarse->quad_decimate = decimate;
    std::vector<TagDetection> found = Run(native->Coarse, image, 0, 0, image.Width, image.Height);
    if (native->Fine != nullptr && decimate > 1.0f) {
        // Each tag again in a window around it, at full resolution: the quad is fitted to the picture's
        // own pixels, so its corners are those a full-resolution search finds, at a fraction of its cost.
        for (TagDetection& tag : found) {
            double left = tag.Corners[0][0], right = left, top = tag.Corners[0][1], bottom = top;
            for (const auto& corner : tag.Corners) {
                left = std::min(left, corner[0]);
                right = std::max(right, corner[0]);
                top = std::min(top, corner[1]);
                bottom = std::max(bottom, corner[1]);
            }
            const double margin = std::max(4.0, settings.WindowMargin * std::max(right - left, bottom - top));
            // The window starts on the grid of the detector's threshold tiles (4 pixels), so that its
            // pixels fall into the same tiles as in a search of the whole picture.
            const int x0 = std::clamp(static_cast<int>(std::floor(left - margin)), 0, image.Width) / 4 * 4;
            const int y0 = std::clamp(static_cast<int>(std::floor(top - margin)), 0, image.Height) / 4 * 4;
            const int x1 = std::clamp(static_cast<int>(std::ceil(right + margin)) + 1, 0, image.Width);
            const int y1 = std::clamp(static_cast<int>(std::ceil(bottom + margin)) + 1, 0, image.Height);
            if (x1 - x0 < 8 || y1 - y0 < 8) continue;
            const double centreX = (left + right) / 2 - x0, centreY = (top + bottom) / 2 - y0;
            const TagDetection* best = nullptr;
            double bestDistance = 0;
            const std::vector<TagDetection> again = Run(native->Fine, image, x0, y0, x1 - x0, y1 - y0);
            for (const TagDetection& candidate : again) {
                if (candidate.Id != tag.Id) continue;
                double x = 0, y = 0;
                for (const auto& corner : candidate.Corners) {
                    x += corner[0] / 4;
                    y += corner[1] / 4;
                }
                const double distance = std::hypot(x - centreX, y - centreY);
                if (best == nullptr || distance < bestDistance) {
                    best = &candidate;
                    bestDistance = distance;
                }
            }
            if (best == nullptr) continue;  // the coarse corners stand
            tag.Hamming = best->Hamming;
            tag.DecisionMargin = best->DecisionMargin;
            for (int c = 0; c < 4; ++c) tag.Corners[c] = {best->Corners[c][0] + x0, best->Corners[c][1] + y0};
        }
    }
    Release(std::move(native));
    return found;
}

}  // namespace Tessel::Vela::LocalCloud
