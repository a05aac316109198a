// Recording 1280x720 camera frames into a frame stream, as the frame recorder does: the main thread
// only queues each frame, a writer thread encodes JPEG and writes chunks. Measured beside its peer,
// JPEG encoding of the same frames with libturbojpeg on one thread (the recorder's quality 90, 4:2:0,
// fast DCT), which is most of the writer's work, and beside the disk's own limit for the same frames
// (the raw RGB pictures written with plain buffered writes), in the same run.
//
//   JpegEncode             tjCompress2 of every frame: the frames per second an encoder thread gives
//   RawBufferedWrite       fwrite of every raw frame, then fsync: the frames per second the disk takes
//   TfsRecordAt60Fps       frames offered at 60 per second: the main thread's cost per frame, drops
//   TfsRecordSustained     frames offered as fast as the writer takes them: sustained frames per second
//
// Counters: main_us_per_frame (main-thread cost), fps (frames written per second), dropped,
// vs_jpeg_encode (sustained fps / JPEG-encode fps) and vs_raw_write (sustained fps / raw-write fps).
#include "ar/frames/ImageBuffer.h"
#include "ar/synth/SyntheticRecording.h"
#include "ar/tfs/AsyncTfsWriter.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace Tfs = Tessel::AR::Tfs;
namespace Synth = Tessel::AR::Synth;

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int FramesPerRun = 120;

// A few distinct pictures of the synthetic room; frames cycle through them.
const std::vector<std::vector<std::uint8_t>>& Pictures() {
    static const std::vector<std::vector<std::uint8_t>> pictures = [] {
        Synth::SyntheticOptions options;
        options.width = Width;
        options.height = Height;
        const auto camera = Synth::SyntheticRecording::Camera(options);
        const Synth::SyntheticRoom room;
        const Synth::SyntheticCameraPath path;
        std::vector<std::vector<std::uint8_t>> result;
        for (int i = 0; i < 6; ++i) result.push_back(room.Render(path.At(i * 0.4), camera));
        return result;
    }();
    return pictures;
}

// Fresh image buffers (so every frame is encoded anew), made before the timed part.
std::vector<std::shared_ptr<const Tessel::AR::ImageBuffer>> FreshImages() {
    std::vector<std::shared_ptr<const Tessel::AR::ImageBuffer>> images;
    for (int i = 0; i < FramesPerRun; ++i) {
        images.push_back(Tessel::AR::ImageBuffer::FromRgb(Width, Height,
                                                          Pictures()[static_cast<std::size_t>(i) % Pictures().size()]));
    }
    return images;
}

Tfs::FrameRecord Meta(int i) {
    Tfs::FrameRecord frame;
    frame.timestamp = 10.0 + i / 60.0;
    frame.hasSpatialInformation = true;
    frame.trackingStatus = Tessel::AR::MotionTrackingStatus::Tracking;
    frame.intrinsics = {Width, Height, 1108.5f, 1108.5f, 640.0f, 360.0f, Tfs::CameraDeviceType::Back, 0};
    return frame;
}

std::filesystem::path Scratch(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("vela-bench-") + name + "-" + std::to_string(::getpid()));
}

double rawFramesPerSecond = 0;
double jpegFramesPerSecond = 0;

void JpegEncode(benchmark::State& state) {
    const auto& pictures = Pictures();
    tjhandle encoder = tjInitCompress();
    double fps = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < FramesPerRun; ++i) {
            const auto& picture = pictures[static_cast<std::size_t>(i) % pictures.size()];
            unsigned char* jpeg = nullptr;
            unsigned long size = 0;
            if (tjCompress2(encoder, picture.data(), Width, 0, Height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90,
                            TJFLAG_FASTDCT) != 0) {
                state.SkipWithError("tjCompress2 failed");
            }
            bytes += size;
            tjFree(jpeg);
        }
        fps = FramesPerRun / std::chrono::duration<double>(Clock::now() - start).count();
    }
    tjDestroy(encoder);
    jpegFramesPerSecond = fps;
    state.counters["fps"] = fps;
    state.counters["kB_per_frame"] =
        static_cast<double>(bytes) / 1e3 / static_cast<double>(state.iterations()) / FramesPerRun;
}

void RawBufferedWrite(benchmark::State& state) {
    const auto& pictures = Pictures();
    const auto path = Scratch("raw.rgb");
    double fps = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        for (int i = 0; i < FramesPerRun; ++i) {
            const auto& picture = pictures[static_cast<std::size_t>(i) % pictures.size()];
            std::fwrite(picture.data(), 1, picture.size(), file);
        }
        std::fflush(file);
        ::fsync(::fileno(file));
        std::fclose(file);
        fps = FramesPerRun / std::chrono::duration<double>(Clock::now() - start).count();
        std::filesystem::remove(path);
    }
    rawFramesPerSecond = fps;
    state.counters["fps"] = fps;
    state.counters["MB_per_s"] = fps * Width * Height * 3 / 1e6;
}

void TfsRecordAt60Fps(benchmark::State& state) {
    const auto path = Scratch("paced.tfs");
    double mainSeconds = 0;
    std::uint64_t dropped = 0;
    std::uint32_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto images = FreshImages();
        state.ResumeTiming();
        Tfs::AsyncTfsWriter writer(path, Tfs::StreamHeader{});
        const auto start = Clock::now();
        mainSeconds = 0;
        for (int i = 0; i < FramesPerRun; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000 * i / 60));
            const auto before = Clock::now();
            writer.Enqueue(Meta(i), std::move(images[static_cast<std::size_t>(i)]));
            mainSeconds += std::chrono::duration<double>(Clock::now() - before).count();
        }
        writer.Close();
        dropped = writer.dropped();
        written = writer.written();
        std::filesystem::remove(path);
    }
    state.counters["main_us_per_frame"] = 1e6 * mainSeconds / FramesPerRun;
    state.counters["written"] = written;
    state.counters["dropped"] = static_cast<double>(dropped);
}

void TfsRecordSustained(benchmark::State& state) {
    const auto path = Scratch("sustained.tfs");
    double fps = 0;
    double mainSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto images = FreshImages();
        state.ResumeTiming();
        Tfs::AsyncTfsWriter::Options options;
        Tfs::AsyncTfsWriter writer(path, Tfs::StreamHeader{}, options);
        const auto start = Clock::now();
        mainSeconds = 0;
        for (int i = 0; i < FramesPerRun; ++i) {
            // Offer the next frame as soon as the queue has room, so the writer never waits.
            while (static_cast<std::size_t>(i) - writer.written() - writer.dropped() >= options.queueCapacity) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            const auto before = Clock::now();
            writer.Enqueue(Meta(i), std::move(images[static_cast<std::size_t>(i)]));
            mainSeconds += std::chrono::duration<double>(Clock::now() - before).count();
        }
        writer.Close();
        fps = writer.written() / std::chrono::duration<double>(Clock::now() - start).count();
        std::filesystem::remove(path);
    }
    state.counters["fps"] = fps;
    state.counters["main_us_per_frame"] = 1e6 * mainSeconds / FramesPerRun;
    if (rawFramesPerSecond > 0) state.counters["vs_raw_write"] = fps / rawFramesPerSecond;
    if (jpegFramesPerSecond > 0) state.counters["vs_jpeg_encode"] = fps / jpegFramesPerSecond;
    std::printf(
        "tfs record: %.1f frames/s sustained (1280x720, JPEG) / libturbojpeg encoding alone %.1f frames/s: "
        "%.2f; / raw buffered write %.1f frames/s: %.2f\n",
        fps, jpegFramesPerSecond, jpegFramesPerSecond > 0 ? fps / jpegFramesPerSecond : 0.0, rawFramesPerSecond,
        rawFramesPerSecond > 0 ? fps / rawFramesPerSecond : 0.0);
}

}  // namespace

BENCHMARK(JpegEncode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(RawBufferedWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(TfsRecordAt60Fps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(TfsRecordSustained)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
