// The reference localizer of vela-localcloud, per request, beside a plain libapriltag detection at the
// library's default settings (its peer: the tag detection alone, on the already decoded grey picture,
// that any localizer that reads tags starts from). A request's work is: decode the JPEG to grey,
// detect the tags (TagDetector's settings: quads on the picture decimated by 2, each tag read again at
// full resolution around it), match their corners to each block's tag map and solve the camera
// (OpenCV PnP with RANSAC and refinement).
//
//   Localize_640x480, Localize_1280x720   ReferenceLocalizer::Localize on the frames of a synthetic walk
//                                         through the well-lit room with 24 tags
//   PlainDetect_640x480, PlainDetect_1280x720
//                                         apriltag_detector_detect at the library's defaults (tag36h11,
//                                         quad_decimate 2, two bits corrected) on the same frames
//
// Counters: the share of frames located, the tags detected per frame. After the run the ratios, the
// milliseconds per request and how far the corners are from those of a search at full resolution
// (quad_decimate 1, as the localizer detected before) are printed.
#include "localizer/ReferenceLocalizer.h"
#include "world/World.h"

#include "ar/synth/SyntheticRecording.h"
#include "ar/synth/TagMapFile.h"
#include "ar/tfs/TfsReader.h"
#include "support/RatioReporter.h"

#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace AR = Tessel::AR;
namespace Cloud = Tessel::Vela::LocalCloud;

constexpr const char* Lobby = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
constexpr const char* Atrium = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01";

struct Frames {
    std::vector<std::string> jpegs;
    std::vector<Cloud::PinholeCamera> cameras;
    int width = 0, height = 0;
};

// A copy of the sample world with the tag map of the room, and the frames of a walk through it.
struct Setup {
    std::filesystem::path folder;
    std::unique_ptr<Cloud::World> world;
    std::map<int, Frames> frames;  // by width

    Setup() {
        folder = std::filesystem::temp_directory_path() / ("vela-bench-localizer-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::copy(std::filesystem::path(VELA_SOURCE_DIR) / "data" / "world", folder / "world",
                              std::filesystem::copy_options::recursive);
        const AR::Synth::SyntheticRoom room;
        const std::vector<AR::Synth::SyntheticTag> tags = AR::Synth::LayTagsOnWalls({}, room.halfWidth, room.halfDepth);
        AR::Synth::TagMapFile::Write(folder / "world", {Atrium, tags});
        world = std::make_unique<Cloud::World>(Cloud::World::Load(folder / "world"));
        for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 720}}) {
            AR::Synth::SyntheticOptions options;
            options.width = width;
            options.height = height;
            options.framesPerSecond = 5;
            options.seconds = 2;
            options.tags = tags;
            const std::filesystem::path stream = folder / (std::to_string(width) + ".tfs");
            AR::Synth::SyntheticRecording::Write(stream, options);
            const AR::Tfs::TfsReader reader(stream);
            Frames& set = frames[width];
            set.width = width;
            set.height = height;
            for (std::size_t i = 0; i < reader.frameCount(); ++i) {
                const AR::Tfs::FrameRecord frame = reader.ReadFrame(i);
                set.jpegs.emplace_back(frame.imageBytes->begin(), frame.imageBytes->end());
                set.cameras.push_back({frame.intrinsics.focalLengthX, frame.intrinsics.focalLengthY,
                                       frame.intrinsics.principalPointX, frame.intrinsics.principalPointY});
            }
        }
    }
    ~Setup() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void Localize(benchmark::State& state, int width) {
    Setup& setup = Shared();
    const Frames& set = setup.frames.at(width);
    const Cloud::LocalizationService* service = setup.world->FindService(Lobby);
    Cloud::ReferenceLocalizer localizer(*setup.world);
    std::size_t requests = 0, located = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < set.jpegs.size(); ++i) {
            const Cloud::LocalizeOutcome outcome =
                localizer.Localize(*service, {set.jpegs[i], set.width, set.height, set.cameras[i]});
            if (!outcome.Blocks.empty()) ++located;
            ++requests;
        }
    }
    state.counters["located"] = static_cast<double>(located) / static_cast<double>(requests);
}

std::vector<Cloud::GreyImage> Greys(const Frames& set) {
    std::vector<Cloud::GreyImage> greys;
    for (const std::string& jpeg : set.jpegs) {
        std::string error;
        greys.push_back(*Cloud::DecodeJpegGrey(jpeg, error));
    }
    return greys;
}

void PlainDetect(benchmark::State& state, int width) {
    const std::vector<Cloud::GreyImage> greys = Greys(Shared().frames.at(width));
    apriltag_family_t* family = tag36h11_create();
    apriltag_detector_t* detector = apriltag_detector_create();
    apriltag_detector_add_family(detector, family);
    std::size_t requests = 0, tags = 0;
    for (auto _ : state) {
        for (const Cloud::GreyImage& grey : greys) {
            image_u8_t view{grey.Width, grey.Height, grey.Width, const_cast<uint8_t*>(grey.Pixels.data())};
            zarray_t* detections = apriltag_detector_detect(detector, &view);
            tags += static_cast<std::size_t>(zarray_size(detections));
            apriltag_detections_destroy(detections);
            ++requests;
        }
    }
    apriltag_detector_destroy(detector);
    tag36h11_destroy(family);
    state.counters["tags_per_frame"] = static_cast<double>(tags) / static_cast<double>(requests);
}

struct CornerAgreement {
    std::size_t tags = 0, reference = 0;
    double median = 0, max = 0;
};

// The localizer's detections against a full-resolution search of the same frames: tags found by both,
// and how far apart their corners are (pixels).
CornerAgreement AgainstFullResolution(int width) {
    const std::vector<Cloud::GreyImage> greys = Greys(Shared().frames.at(width));
    Cloud::TagDetector chosen;
    Cloud::TagDetectorSettings full;
    full.QuadDecimate = 1;
    Cloud::TagDetector reference(full);
    CornerAgreement agreement;
    std::vector<double> distances;
    for (const Cloud::GreyImage& grey : greys) {
        const std::vector<Cloud::TagDetection> expected = reference.Detect(grey);
        agreement.reference += expected.size();
        for (const Cloud::TagDetection& tag : chosen.Detect(grey)) {
            const auto same = std::find_if(expected.begin(), expected.end(),
                                           [&](const Cloud::TagDetection& other) { return other.Id == tag.Id; });
            if (same == expected.end()) continue;
            ++agreement.tags;
            for (int c = 0; c < 4; ++c) {
                distances.push_back(
                    std::hypot(tag.Corners[c][0] - same->Corners[c][0], tag.Corners[c][1] - same->Corners[c][1]));
            }
        }
    }
    if (!distances.empty()) {
        std::sort(distances.begin(), distances.end());
        agreement.median = distances[distances.size() / 2];
        agreement.max = distances.back();
    }
    return agreement;
}

}  // namespace

int main(int argc, char** argv) {
    // One iteration is one pass over the walk's 10 frames.
    for (const int width : {640, 1280}) {
        const std::string size = width == 640 ? "640x480" : "1280x720";
        benchmark::RegisterBenchmark(("Localize_" + size).c_str(), Localize, width)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("PlainDetect_" + size).c_str(), PlainDetect, width)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& reporter) {
        for (const auto& [width, label] : {std::pair{640, "640x480"}, std::pair{1280, "1280x720"}}) {
            const auto localize = reporter.Seconds(std::string("Localize_") + label);
            const auto detect = reporter.Seconds(std::string("PlainDetect_") + label);
            if (!localize || !detect) continue;
            const double frames = static_cast<double>(Shared().frames.at(width).jpegs.size());
            std::printf(
                "reference localizer (decode, detect, solve) / plain apriltag detection at the library's "
                "defaults at %s: %.2f (%.2f ms / %.2f ms per request%s)\n",
                label, *localize / *detect, *localize / frames * 1e3, *detect / frames * 1e3,
                width == 640 ? "; goal <= 7 ms" : "");
            const CornerAgreement agreement = AgainstFullResolution(width);
            std::printf(
                "  its tags against a full-resolution search at %s: %zu of %zu found, corners %.3f px apart "
                "(median), %.3f px at most\n",
                label, agreement.tags, agreement.reference, agreement.median, agreement.max);
        }
    });
}
