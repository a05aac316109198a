// Finds tag36h11 AprilTags in a grey picture with libapriltag. The quads are searched for on the
// picture decimated by 2 (a quarter of the pixels: most of a full-resolution search's time is spent
// segmenting the picture), and each tag found is read again at full resolution in a small window
// around it (starting on the grid of the detector's 4-pixel threshold tiles), so its corners are those
// of a full-resolution search (the same for most, within 0.1 px for all on the reference walk;
// bench_reference_localizer prints it). Detectors are expensive to make (the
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

// How the detector reads a picture (libapriltag's own knobs).
struct TagDetectorSettings {
    // Quads are found on a picture shrunk by up to this factor, never to less than MinimumQuadWidth
    // pixels across (small tags of a small picture would be lost).
    float QuadDecimate = 2.0f;
    int MinimumQuadWidth = 320;
    float QuadSigma = 0.0f;   // Gaussian blur before the quads are found (0: none)
    bool RefineEdges = true;  // fit the edges of each quad on the full-resolution picture
    double DecodeSharpening = 0.25;
    int Threads = 1;        // per detection; a request is one thread of the server's pool
    int BitsCorrected = 1;  // most bits of a code corrected
    // Each tag found on the decimated picture is read again at full resolution in a window around it
    // (WindowMargin of its size on each side), and takes the corners found there.
    bool FullResolutionCorners = true;
    double WindowMargin = 0.3;
};

class TagDetector {
public:
    explicit TagDetector(TagDetectorSettings settings = {});
    ~TagDetector();
    TagDetector(const TagDetector&) = delete;
    TagDetector& operator=(const TagDetector&) = delete;

    std::vector<TagDetection> Detect(const GreyImage& image);

private:
    struct Native;
    std::unique_ptr<Native> Acquire();
    void Release(std::unique_ptr<Native> native);

    TagDetectorSettings settings;
    std::mutex lock;
    std::vector<std::unique_ptr<Native>> idle;
};

}  // namespace Tessel::Vela::LocalCloud
