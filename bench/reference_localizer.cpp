// The reference localizer of vela-localcloud, per request, beside the tag detection alone (its peer:
// libapriltag on the already decoded grey picture, the floor of any localizer that reads tags). A
// request's work is: decode the JPEG to grey, detect the tags, match their corners to each block's tag
// map and solve the camera (OpenCV PnP with RANSAC and refinement).
//
//   Localize_640x480, Localize_1280x720   ReferenceLocalizer::Localize on the frames of a synthetic walk
//                                         through the well-lit room with 24 tags
//   Detect_640x480, Detect_1280x720       TagDetector::Detect on the same frames, decoded beforehand
//
// Counters: the share of frames located, the tags detected per frame. After the run the ratios and the
// milliseconds per request are printed.
#include "localizer/ReferenceLocalizer.h"
#include "world/World.h"

#include "ar/synth/SyntheticRecording.h"
#include "ar/synth/TagMapFile.h"
#include "ar/tfs/TfsReader.h"
#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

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

void Detect(benchmark::State& state, int width) {
    const Frames& set = Shared().frames.at(width);
    std::vector<Cloud::GreyImage> greys;
    for (const std::string& jpeg : set.jpegs) {
        std::string error;
        greys.push_back(*Cloud::DecodeJpegGrey(jpeg, error));
    }
    Cloud::TagDetector detector;
    std::size_t requests = 0, tags = 0;
    for (auto _ : state) {
        for (const Cloud::GreyImage& grey : greys) {
            tags += detector.Detect(grey).size();
            ++requests;
        }
    }
    state.counters["tags_per_frame"] = static_cast<double>(tags) / static_cast<double>(requests);
}

}  // namespace

int main(int argc, char** argv) {
    // One iteration is one pass over the walk's 10 frames.
    for (const int width : {640, 1280}) {
        const std::string size = width == 640 ? "640x480" : "1280x720";
        benchmark::RegisterBenchmark(("Localize_" + size).c_str(), Localize, width)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Detect_" + size).c_str(), Detect, width)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return Tessel::Bench::RunWithRatios(argc, argv, [](const Tessel::Bench::RatioReporter& reporter) {
        for (const auto& [width, label] : {std::pair{640, "640x480"}, std::pair{1280, "1280x720"}}) {
            const auto localize = reporter.Seconds(std::string("Localize_") + label);
            const auto detect = reporter.Seconds(std::string("Detect_") + label);
            if (!localize || !detect) continue;
            const double frames = static_cast<double>(Shared().frames.at(width).jpegs.size());
            std::printf("reference localizer / tag detection alone at %s: %.2f (%.2f ms / %.2f ms per request)\n",
                        label, *localize / *detect, *localize / frames * 1e3, *detect / frames * 1e3);
        }
    });
}
