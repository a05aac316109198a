#include "localizer/TagDetector.h"

#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>

namespace Tessel::Vela::LocalCloud {

namespace {

// libapriltag puts the centre of the top-left pixel at (0.5, 0.5); detections report centres at whole
// numbers, as camera intrinsics do.
constexpr double PixelCentre = 0.5;

}  // namespace

struct TagDetector::Native {
    apriltag_family_t* Family = tag36h11_create();
    apriltag_detector_t* Detector = apriltag_detector_create();

    Native() {
        // Corrects up to one bit; full resolution, refined edges: the corners decide the pose.
        apriltag_detector_add_family_bits(Detector, Family, 1);
        Detector->quad_decimate = 1.0f;
        Detector->quad_sigma = 0.0f;
        Detector->refine_edges = true;
        Detector->decode_sharpening = 0.25;
        Detector->nthreads = 1;
    }
    ~Native() {
        apriltag_detector_destroy(Detector);
        tag36h11_destroy(Family);
    }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
};

TagDetector::TagDetector() = default;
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
    return std::make_unique<Native>();
}

void TagDetector::Release(std::unique_ptr<Native> native) {
    std::lock_guard guard(lock);
    idle.push_back(std::move(native));
}

std::vector<TagDetection> TagDetector::Detect(const GreyImage& image) {
    std::vector<TagDetection> found;
    if (image.Width <= 0 || image.Height <= 0) return found;
    std::unique_ptr<Native> native = Acquire();
    image_u8_t view{image.Width, image.Height, image.Width, const_cast<uint8_t*>(image.Pixels.data())};
    zarray_t* detections = apriltag_detector_detect(native->Detector, &view);
    for (int i = 0; i < zarray_size(detections); ++i) {
        apriltag_detection_t* detection = nullptr;
        zarray_get(detections, i, &detection);
        TagDetection tag;
        tag.Id = detection->id;
        tag.Hamming = detection->hamming;
        tag.DecisionMargin = detection->decision_margin;
        for (int c = 0; c < 4; ++c)
            tag.Corners[c] = {detection->p[c][0] - PixelCentre, detection->p[c][1] - PixelCentre};
        found.push_back(tag);
    }
    apriltag_detections_destroy(detections);
    Release(std::move(native));
    return found;
}

}  // namespace Tessel::Vela::LocalCloud
