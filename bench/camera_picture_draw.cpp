// Cost of saving a 640 x 480 camera picture as the localize toolbar does it: the draw through the
// camera-image material with the display rotation's "_DisplayTransform" into a render target, and the
// read-back of that target into an RGB picture. Beside plain loops over the same pixels:
//
//   Draw_R            Graphics::DrawMaterial of the 640 x 480 RGB picture turned by R degrees (0, 90,
//                     180, -90 as "minus90") into a 640 x 480 or 480 x 640 target.
//   DrawGeneral       the same picture turned by 5 degrees: every pixel is a real bilinear sample.
//   ReadBack          Texture2D::ReadPixels of a 480 x 640 target into an RGB picture.
//   CopyFloor         peer: an RGB-to-RGBA loop over the picture's rows, the least a straight draw does.
//   TransposeFloor    peer: the same loop writing columns, the least a quarter-turn draw does.
//   BilinearLoop      peer of DrawGeneral: a plain loop that maps each target pixel back through the
//                     same 5-degree turn about the centre and mixes its four neighbours (clamped to
//                     the picture), in float, into RGBA.
//   ReadBackFloor     peer: an RGBA-to-RGB loop over the target's pixels.
//   Memcpy            limit: memcpy of the target's bytes.
//
// After the runs, one line per measured step gives its time divided by its floor's (CPU time of the
// thread, so that waiting for a core on a busy machine does not count).
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "localize/LocalizeToolbarDisplay.h"

#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Tessel::Engine;

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Rotations[] = {0, 90, 180, -90};

// A camera picture with detail in every channel, so that no sample is a trivial one.
std::shared_ptr<Texture2D> CameraPicture() {
    auto picture = std::make_shared<Texture2D>(Width, Height, TextureFormat::RGB24);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Width) * Height * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    picture->LoadRawTextureData(bytes);
    return picture;
}

Material CameraMaterial(int rotation) {
    Material material("Tessel/CameraImage");
    material.SetMainTexture(CameraPicture());
    material.SetMatrix("_DisplayTransform", Tessel::Vela::Validation::DisplayTransformForRotation(rotation));
    return material;
}

void Draw(benchmark::State& state, int rotation) {
    const Material material = CameraMaterial(rotation);
    const glm::ivec2 size = Tessel::Vela::Validation::RotatedPictureSize(Width, Height, rotation);
    RenderTexture target(size.x, size.y);
    for (auto _ : state) {
        Graphics::DrawMaterial(&target, material);
        benchmark::DoNotOptimize(target.pixels().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void ReadBack(benchmark::State& state) {
    RenderTexture target(Height, Width);
    Graphics::DrawMaterial(&target, CameraMaterial(90));
    Texture2D picture(Height, Width, TextureFormat::RGB24);
    RenderTexture::SetActive(&target);
    for (auto _ : state) {
        picture.ReadPixels({0, 0, static_cast<float>(Height), static_cast<float>(Width)}, 0, 0);
        benchmark::DoNotOptimize(picture.GetRawTextureData().data());
        benchmark::ClobberMemory();
    }
    RenderTexture::SetActive(nullptr);
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void CopyFloor(benchmark::State& state, bool transpose) {
    const std::shared_ptr<Texture2D> source = CameraPicture();
    const std::uint8_t* from = source->GetRawTextureData().data();
    std::vector<Color32> to(static_cast<std::size_t>(Width) * Height);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from);
        for (int y = 0; y < Height; ++y) {
            const std::uint8_t* row = from + static_cast<std::size_t>(y) * Width * 3;
            for (int x = 0; x < Width; ++x) {
                const std::size_t at = transpose ? static_cast<std::size_t>(x) * Height + static_cast<std::size_t>(y)
                                                 : static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x);
                to[at] = Color32{row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
            }
        }
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void BilinearLoop(benchmark::State& state) {
    const std::shared_ptr<Texture2D> source = CameraPicture();
    const std::uint8_t* from = source->GetRawTextureData().data();
    std::vector<Color32> to(static_cast<std::size_t>(Width) * Height);
    const float turn = glm::radians(5.0f);
    const float c = std::cos(turn), s = std::sin(turn);
    const float cx = (Width - 1) / 2.0f, cy = (Height - 1) / 2.0f;
    const auto texel = [&](int x, int y, int channel) {
        x = std::clamp(x, 0, Width - 1);
        y = std::clamp(y, 0, Height - 1);
        return static_cast<float>(from[(static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)) * 3 +
                                       static_cast<std::size_t>(channel)]);
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(from);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
                const float u = c * dx + s * dy + cx, v = -s * dx + c * dy + cy;
                const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
                const float fx = u - static_cast<float>(x0), fy = v - static_cast<float>(y0);
                std::uint8_t mixed[3];
                for (int channel = 0; channel < 3; ++channel) {
                    const float top = texel(x0, y0, channel) * (1 - fx) + texel(x0 + 1, y0, channel) * fx;
                    const float bottom = texel(x0, y0 + 1, channel) * (1 - fx) + texel(x0 + 1, y0 + 1, channel) * fx;
                    mixed[channel] = static_cast<std::uint8_t>(top * (1 - fy) + bottom * fy + 0.5f);
                }
                to[static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)] =
                    Color32{mixed[0], mixed[1], mixed[2], 255};
            }
        }
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void ReadBackFloor(benchmark::State& state) {
    const std::vector<Color32> from(static_cast<std::size_t>(Width) * Height, Color32{1, 2, 3, 255});
    std::vector<std::uint8_t> to(from.size() * 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        for (std::size_t i = 0; i < from.size(); ++i) {
            to[3 * i] = from[i].r, to[3 * i + 1] = from[i].g, to[3 * i + 2] = from[i].b;
        }
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void Memcpy(benchmark::State& state) {
    const std::vector<Color32> from(static_cast<std::size_t>(Width) * Height, Color32{1, 2, 3, 255});
    std::vector<Color32> to(from.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data(), from.data(), from.size() * sizeof(Color32));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

std::string DrawName(int rotation) {
    return rotation < 0 ? "Draw_minus" + std::to_string(-rotation) : "Draw_" + std::to_string(rotation);
}

void RegisterAll() {
    for (const int rotation : Rotations) {
        benchmark::RegisterBenchmark(DrawName(rotation).c_str(),
                                     [rotation](benchmark::State& state) { Draw(state, rotation); });
    }
    benchmark::RegisterBenchmark("DrawGeneral", [](benchmark::State& state) { Draw(state, 5); });
    benchmark::RegisterBenchmark("ReadBack", ReadBack);
    benchmark::RegisterBenchmark("CopyFloor", [](benchmark::State& state) { CopyFloor(state, false); });
    benchmark::RegisterBenchmark("TransposeFloor", [](benchmark::State& state) { CopyFloor(state, true); });
    benchmark::RegisterBenchmark("BilinearLoop", BilinearLoop);
    benchmark::RegisterBenchmark("ReadBackFloor", ReadBackFloor);
    benchmark::RegisterBenchmark("Memcpy", Memcpy);
}

void PrintRatio(const Tessel::Bench::RatioReporter& measured, const std::string& name, const std::string& floor) {
    const auto step = measured.CpuSeconds(name);
    const auto peer = measured.CpuSeconds(floor);
    const auto limit = measured.CpuSeconds("Memcpy");
    if (!step || !peer || *peer <= 0) return;
    std::printf("%s: %.3f ms | vs %s %.3f ms: %.2fx", name.c_str(), *step * 1e3, floor.c_str(), *peer * 1e3,
                *step / *peer);
    if (limit && *limit > 0) std::printf(" | vs memcpy %.3f ms: %.2fx", *limit * 1e3, *step / *limit);
    std::printf("\n");
}

void PrintRatios(const Tessel::Bench::RatioReporter& measured) {
    for (const int rotation : Rotations) {
        PrintRatio(measured, DrawName(rotation), rotation % 180 == 0 ? "CopyFloor" : "TransposeFloor");
    }
    PrintRatio(measured, "DrawGeneral", "BilinearLoop");
    PrintRatio(measured, "ReadBack", "ReadBackFloor");
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    return Tessel::Bench::RunWithRatios(argc, argv, PrintRatios);
}
