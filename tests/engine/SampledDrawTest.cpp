// The CPU draws give, pixel for pixel and channel for channel, what the plain per-pixel formula of
// Graphics.h gives: for straight copies and quarter turns (drawn as copies), for scales and flips,
// and for sheared or slightly turned pictures (real bilinear samples). The formula is written out
// below plainly as the reference: one pixel at a time, each tap read through the clamping GetPixel32.
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>

namespace Tessel::Engine {
namespace {

// A picture in which neighbouring pixels differ in every channel, so that a sample taken one pixel
// off or from the wrong channel shows.
std::shared_ptr<Texture2D> Noise(int width, int height, TextureFormat format, unsigned seed = 1) {
    auto picture = std::make_shared<Texture2D>(width, height, format);
    unsigned state = seed * 2654435761u + 12345u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto next = [&state] {
                state = state * 1664525u + 1013904223u;
                return static_cast<std::uint8_t>(state >> 24);
            };
            const std::uint8_t r = next(), g = next(), b = next(), a = next();
            picture->SetPixel(x, y, Color32{r, g, b, a});
        }
    return picture;
}

// The texture-coordinate turn by -degrees about the centre, exact for quarter turns, as the toolbox
// builds its "_DisplayTransform".
glm::mat4 Turn(double degrees) {
    const double theta = -degrees * std::numbers::pi / 180.0;
    const auto snap = [](double value) { return std::abs(value) < 1e-12 ? 0.0f : static_cast<float>(value); };
    const float c = snap(std::cos(theta)), s = snap(std::sin(theta));
    glm::mat4 m(1.0f);
    m[0][0] = c, m[1][0] = -s, m[3][0] = (1 - c + s) / 2;
    m[0][1] = s, m[1][1] = c, m[3][1] = (1 - s - c) / 2;
    return m;
}

struct Formula {
    std::optional<glm::mat4> transform;
    std::optional<glm::vec4> scaleOffset;
    std::optional<Color> tint;
    bool flip = false;
};

// Bilinear sample with clamped reads, as the engine computed it pixel by pixel.
template <typename Picture> Color ReferenceSample(const Picture& picture, glm::vec2 uv) {
    const int width = picture.width(), height = picture.height();
    if (width <= 0 || height <= 0) return Color::Clear();
    const float fx = uv.x * static_cast<float>(width) - 0.5f;
    const float fy = uv.y * static_cast<float>(height) - 0.5f;
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const float tx = fx - x0f, ty = fy - y0f;
    // Limited before the conversion to int; the reads clamp to the edge either way.
    const auto index = [](float value, int size) {
        return value != value ? 0 : static_cast<int>(std::clamp(value, -2.0f, static_cast<float>(size) + 1));
    };
    const int x0 = index(x0f, width), y0 = index(y0f, height);
    const Color a = Color::FromColor32(picture.GetPixel32(x0, y0)),
                b = Color::FromColor32(picture.GetPixel32(x0 + 1, y0));
    const Color c = Color::FromColor32(picture.GetPixel32(x0, y0 + 1));
    const Color d = Color::FromColor32(picture.GetPixel32(x0 + 1, y0 + 1));
    auto mix = [&](float p, float q, float r, float s) {
        return (p * (1 - tx) + q * tx) * (1 - ty) + (r * (1 - tx) + s * tx) * ty;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

// Every pixel of a width x height target by the formula.
template <typename Picture>
std::vector<Color32> ReferenceDraw(const Picture& picture, int width, int height, const Formula& formula) {
    std::vector<Color32> pixels;
    for (int y = 0; y < height; ++y) {
        float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        if (formula.flip) v = 1.0f - v;
        for (int x = 0; x < width; ++x) {
            glm::vec2 uv((static_cast<float>(x) + 0.5f) / static_cast<float>(width), v);
            if (formula.transform) uv = glm::vec2(*formula.transform * glm::vec4(uv, 0.0f, 1.0f));
            if (formula.scaleOffset) {
                const glm::vec4 st = *formula.scaleOffset;
                uv = uv * glm::vec2(st.x, st.y) + glm::vec2(st.z, st.w);
            }
            Color sample = ReferenceSample(picture, uv);
            if (formula.tint) {
                const Color t = *formula.tint;
                sample = {sample.r * t.r, sample.g * t.g, sample.b * t.b, sample.a * t.a};
            }
            pixels.push_back(sample.ToColor32());
        }
    }
    return pixels;
}

Material MaterialOf(const Formula& formula) {
    Material material("Tessel/CameraImage");
    if (formula.transform) material.SetMatrix("_DisplayTransform", *formula.transform);
    if (formula.scaleOffset) material.SetVector("_MainTex_ST", *formula.scaleOffset);
    if (formula.tint) material.SetColor("_Color", *formula.tint);
    return material;
}

// Where the draw first differs from the formula, or "" when it does not.
std::string FirstDifference(const RenderTexture& drawn, const std::vector<Color32>& expected) {
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const Color32 got = drawn.GetPixel32(x, y);
            const Color32 want = expected[static_cast<std::size_t>(y) * drawn.width() + x];
            if (got != want) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is (" + std::to_string(got.r) +
                       ", " + std::to_string(got.g) + ", " + std::to_string(got.b) + ", " + std::to_string(got.a) +
                       "), the formula gives (" + std::to_string(want.r) + ", " + std::to_string(want.g) + ", " +
                       std::to_string(want.b) + ", " + std::to_string(want.a) + ")";
            }
        }
    return "";
}

struct DrawCase {
    const char* name;
    int sourceWidth, sourceHeight;
    TextureFormat format;
    int targetWidth, targetHeight;
    Formula formula;
};

glm::mat4 Shear() {
    glm::mat4 m(1.0f);
    m[1][0] = 0.3f;  // u' = u + 0.3 v
    m[3][0] = -0.1f;
    return m;
}

// A turn by 90 degrees from float sines: the zeros come out as -4.4e-8, so samples fall a hair off
// the pixel centres.
glm::mat4 FloatQuarterTurn() {
    const float c = std::cos(-std::numbers::pi_v<float> / 2), s = std::sin(-std::numbers::pi_v<float> / 2);
    glm::mat4 m(1.0f);
    m[0][0] = c, m[1][0] = -s, m[3][0] = (1 - c + s) / 2;
    m[0][1] = s, m[1][1] = c, m[3][1] = (1 - s - c) / 2;
    return m;
}

glm::vec4 StretchAndShift() { return {1.5f, 0.8f, -0.2f, 0.1f}; }

Color Tint() { return {0.5f, 0.25f, 1, 0.7f}; }

glm::mat4 WithNaN() {
    glm::mat4 m = Turn(90);
    m[3][1] = std::numeric_limits<float>::quiet_NaN();
    return m;
}

const DrawCase Cases[] = {
    // Copies and quarter turns, as the display rotations save a camera picture.
    {"one pixel", 1, 1, TextureFormat::RGB24, 1, 1, {.transform = Turn(90)}},
    {"3x2 upright", 3, 2, TextureFormat::RGB24, 3, 2, {.transform = Turn(0)}},
    {"3x2 turned 90", 3, 2, TextureFormat::RGB24, 2, 3, {.transform = Turn(90)}},
    {"5x7 turned 180", 5, 7, TextureFormat::RGB24, 5, 7, {.transform = Turn(180)}},
    {"5x7 turned -90", 5, 7, TextureFormat::RGB24, 7, 5, {.transform = Turn(-90)}},
    {"17x9 upright RGBA", 17, 9, TextureFormat::RGBA32, 17, 9, {.transform = Turn(0)}},
    {"17x9 turned 90 RGBA", 17, 9, TextureFormat::RGBA32, 9, 17, {.transform = Turn(90)}},
    {"17x9 turned 180 grey", 17, 9, TextureFormat::R8, 17, 9, {.transform = Turn(180)}},
    {"17x9 turned -90 grey", 17, 9, TextureFormat::R8, 9, 17, {.transform = Turn(-90)}},
    {"161x121 upright", 161, 121, TextureFormat::RGB24, 161, 121, {.transform = Turn(0)}},
    {"161x121 turned 90", 161, 121, TextureFormat::RGB24, 121, 161, {.transform = Turn(90)}},
    {"161x121 turned 180", 161, 121, TextureFormat::RGB24, 161, 121, {.transform = Turn(180)}},
    {"161x121 turned -90", 161, 121, TextureFormat::RGB24, 121, 161, {.transform = Turn(-90)}},
    {"640x480 turned 90", 640, 480, TextureFormat::RGB24, 480, 640, {.transform = Turn(90)}},
    {"640x480 turned -90", 640, 480, TextureFormat::RGB24, 480, 640, {.transform = Turn(-90)}},
    {"no matrix", 12, 8, TextureFormat::RGBA32, 12, 8, {}},
    {"flipped", 12, 8, TextureFormat::RGB24, 12, 8, {.flip = true}},
    {"turned 90 and flipped", 12, 8, TextureFormat::RGB24, 8, 12, {.transform = Turn(90), .flip = true}},
    {"white tint", 12, 8, TextureFormat::RGBA32, 8, 12, {.transform = Turn(-90), .tint = Color::White()}},
    // Real samples between pixels.
    {"tinted quarter turn", 12, 8, TextureFormat::RGBA32, 8, 12, {.transform = Turn(90), .tint = Tint()}},
    {"270 without swapping the size", 16, 9, TextureFormat::RGB24, 16, 9, {.transform = Turn(270)}},
    {"scaled down", 64, 48, TextureFormat::RGB24, 21, 15, {}},
    {"scaled up and flipped", 5, 7, TextureFormat::RGBA32, 16, 23, {.flip = true}},
    {"cropped", 40, 30, TextureFormat::RGB24, 40, 30, {.scaleOffset = glm::vec4(0.5f, 0.5f, 0.25f, 0.25f)}},
    {"turned 5 degrees", 64, 48, TextureFormat::RGB24, 64, 48, {.transform = Turn(5)}},
    {"turned 30 degrees, grey", 31, 17, TextureFormat::R8, 17, 31, {.transform = Turn(30)}},
    {"float quarter turn", 12, 8, TextureFormat::RGB24, 8, 12, {.transform = FloatQuarterTurn()}},
    {"sheared, tinted, offset", 20, 10, TextureFormat::RGBA32, 20, 10, {Shear(), StretchAndShift(), Tint()}},
    {"far outside", 6, 4, TextureFormat::RGB24, 6, 4, {.scaleOffset = glm::vec4(1e30f, 3.0f, -5e29f, -40.0f)}},
    {"NaN in the matrix", 6, 4, TextureFormat::RGB24, 4, 6, {.transform = WithNaN()}},
};

TEST(SampledDrawTest, MaterialDrawsGiveWhatThePerPixelFormulaGives) {
    for (const DrawCase& c : Cases) {
        const auto picture = Noise(c.sourceWidth, c.sourceHeight, c.format);
        const std::vector<Color32> expected = ReferenceDraw(*picture, c.targetWidth, c.targetHeight, c.formula);
        Material material = MaterialOf(c.formula);
        material.SetMainTexture(picture);
        RenderTexture drawn(c.targetWidth, c.targetHeight);
        ASSERT_TRUE(Graphics::DrawMaterial(&drawn, material, BlitOptions{.flipVertically = c.formula.flip}));
        EXPECT_EQ(FirstDifference(drawn, expected), "") << c.name;
    }
}

TEST(SampledDrawTest, QuarterTurnsMoveEveryPixelWhereTheRotationPutsIt) {
    // Independent of the formula: destination (x, y) of a w x h picture turned by 90 shows source
    // (y, w - 1 - x) in texture space (v up), by 180 (w - 1 - x, h - 1 - y), by -90 (h - 1 - y, x).
    const int w = 7, h = 4;
    const auto picture = Noise(w, h, TextureFormat::RGB24, 3);
    struct Expected {
        int degrees;
        int targetWidth, targetHeight;
        int (*sourceX)(int x, int y);
        int (*sourceY)(int x, int y);
    };
    const Expected turns[] = {
        {90, h, w, [](int, int y) { return y; }, [](int x, int) { return h - 1 - x; }},
        {180, w, h, [](int x, int) { return w - 1 - x; }, [](int, int y) { return h - 1 - y; }},
        {-90, h, w, [](int, int y) { return w - 1 - y; }, [](int x, int) { return x; }},
    };
    for (const Expected& turn : turns) {
        Material material = MaterialOf({.transform = Turn(turn.degrees)});
        material.SetMainTexture(picture);
        RenderTexture drawn(turn.targetWidth, turn.targetHeight);
        ASSERT_TRUE(Graphics::DrawMaterial(&drawn, material));
        for (int y = 0; y < turn.targetHeight; ++y)
            for (int x = 0; x < turn.targetWidth; ++x)
                ASSERT_EQ(drawn.GetPixel32(x, y), picture->GetPixel32(turn.sourceX(x, y), turn.sourceY(x, y)))
                    << turn.degrees << " degrees, pixel " << x << ", " << y;
    }
}

TEST(SampledDrawTest, PlainBlitsAndSamplesGiveWhatTheFormulaGives) {
    const auto picture = Noise(9, 5, TextureFormat::RGBA32, 7);
    for (const bool flip : {false, true}) {
        RenderTexture same(9, 5), larger(20, 11);
        ASSERT_TRUE(Graphics::Blit(picture.get(), &same, BlitOptions{.flipVertically = flip}));
        EXPECT_EQ(FirstDifference(same, ReferenceDraw(*picture, 9, 5, {.flip = flip})), "") << flip;
        ASSERT_TRUE(Graphics::Blit(picture.get(), &larger, BlitOptions{.flipVertically = flip}));
        EXPECT_EQ(FirstDifference(larger, ReferenceDraw(*picture, 20, 11, {.flip = flip})), "") << flip;
        // A render target drawn into a smaller one samples the target's own pixels.
        RenderTexture smaller(6, 4);
        ASSERT_TRUE(Graphics::Blit(&larger, &smaller, BlitOptions{.flipVertically = flip}));
        EXPECT_EQ(FirstDifference(smaller, ReferenceDraw(larger, 6, 4, {.flip = flip})), "") << flip;
    }
    for (const glm::vec2 uv : {glm::vec2(0.5f, 0.5f), glm::vec2(0.0f, 1.0f), glm::vec2(0.37f, 0.81f),
                               glm::vec2(-3.0f, 0.2f), glm::vec2(1.7f, -0.4f), glm::vec2(1.0f / 18, 0.1f)}) {
        const Color got = Graphics::Sample(*picture, uv), want = ReferenceSample(*picture, uv);
        EXPECT_EQ(got, want) << uv.x << ", " << uv.y;
    }
    EXPECT_EQ(Graphics::Sample(Texture2D(0, 0), glm::vec2(0.5f)), Color::Clear());
}

}  // namespace
}  // namespace Tessel::Engine
