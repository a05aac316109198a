// Helpers of the AR layer's tests: a fresh temporary folder, small frames and frame streams.
#pragma once

#include "ar/frames/JpegCodec.h"
#include "ar/tfs/TfsFormat.h"
#include "support/TemporaryFolder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace Tessel::AR::Testing {

// A fresh temporary folder, removed with everything in it at the end of the test.
class TestFolder : public Tessel::Testing::TemporaryFolder {
public:
    TestFolder() : TemporaryFolder("vela-ar-test-") {}
};

// A smooth gradient with a frame-dependent offset, so frames differ and JPEG keeps them close.
inline std::vector<std::uint8_t> GradientRgb(int width, int height, int seed) {
    // Widened before multiplying, so large pictures do not overflow int.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p =
                &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
            // Runs from 0 in the first column to 255 in the last: for width 32, x = 31 gives 31 *
            // 255 / 31. The max keeps a one-pixel width from dividing by zero.
            p[0] = static_cast<std::uint8_t>((x * 255) / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>((y * 255) / std::max(1, height - 1));
            // The same for the whole picture and different between frames: seed 1 gives 37, seed 7
            // gives 259 % 256 = 3. As 37 is odd, values repeat only after 256 seeds.
            p[2] = static_cast<std::uint8_t>((seed * 37) % 256);
        }
    }
    return rgb;
}

// A frame record with distinct values in every field.
inline Tfs::FrameRecord SampleFrame(int i, int width = 32, int height = 24) {
    Tfs::FrameRecord frame;
    frame.timestamp = 1000.0 + i * (1.0 / 30.0);
    // Frames 0, 3, 6 and so on have no spatial information, so a short stream holds both kinds.
    frame.hasSpatialInformation = (i % 3) != 0;
    frame.trackingStatus = static_cast<MotionTrackingStatus>(i % 3);
    frame.cameraPose.position = {0.1f * static_cast<float>(i), 1.5f, -0.25f * static_cast<float>(i)};
    frame.cameraPose.rotation = glm::normalize(glm::quat(1.0f, 0.01f * static_cast<float>(i), 0.2f, -0.05f));
    frame.intrinsics = {width,   height,  500.5f + static_cast<float>(i), 501.25f,
                        16.125f, 11.875f, Tfs::CameraDeviceType::Back,    static_cast<std::int16_t>(90)};
    frame.imageWidth = width;
    frame.imageHeight = height;
    frame.imageBytes = std::make_shared<const std::vector<std::uint8_t>>(
        JpegCodec::EncodeRgb(GradientRgb(width, height, i), width, height, 90));
    return frame;
}

// A file that cannot be opened comes back as an empty vector, the same as an empty file.
inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Mean absolute difference per channel of two RGB buffers of the same size.
inline double MeanAbsoluteDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // Buffers that cannot be compared count as extremely different, so a check against a small
    // limit fails. It also avoids dividing by zero below.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double total = 0;
    for (std::size_t i = 0; i < a.size(); ++i) total += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    return total / static_cast<double>(a.size());
}

}  // namespace Tessel::AR::Testing
