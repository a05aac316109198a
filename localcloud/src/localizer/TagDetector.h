// Finds tag36h11 AprilTags in a grey picture with libapriltag. Detectors are expensive to make (the
// family's decode table), so they are kept in a pool and lent to one request at a time.
// Thread-safe: Detect may be called from any number of threads.
#pragma once

#include "localizer/JpegGrey.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace Tessel::Vela::LocalCloud {

struct TagDetection {
    int Id = 0;
    // Pixel coordinates (x right, y down, pixel centres at whole numbers) of the corners, in the order
    // of MapTag::Corners: bottom-left, bottom-right, top-right, top-left of the upright tag.
    std::array<std::array<double, 2>, 4> Corners{};
    int Hamming = 0;            // bits corrected
    double DecisionMargin = 0;  // how clearly the code was read
};

class TagDetector {
public:
    TagDetector();
    ~TagDetector();
    TagDetector(const TagDetector&) = delete;
    TagDetector& operator=(const TagDetector&) = delete;

    std::vector<TagDetection> Detect(const GreyImage& image);

private:
    struct Native;
    std::unique_ptr<Native> Acquire();
    void Release(std::unique_ptr<Native> native);

    std::mutex lock;
    std::vector<std::unique_ptr<Native>> idle;
};

}  // namespace Tessel::Vela::LocalCloud
