// Pictures: pixel access, PNG/JPEG round trips and orientation, rejection of bad image bytes, and the
// CPU blits the toolbox uses to turn camera images into saved pictures.
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>

namespace Tessel::Engine {
namespace {

// A 3 x 2 picture with a distinct colour per pixel: (x, y) -> (40x + 10, 100y + 20, 7x + 3y, 200 + x).
Texture2D Pattern(TextureFormat format, int width = 3, int height = 2) {
    // The casts wrap for taller pictures: at y = 3 green is 100 * 3 + 20 = 320, stored as 64. The
    // rows stay distinct, because 20, 120, 220 and 64 all differ.
    Texture2D picture(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixel(x, y,
                             Color32{static_cast<std::uint8_t>(40 * x + 10), static_cast<std::uint8_t>(100 * y + 20),
                                     static_cast<std::uint8_t>(7 * x + 3 * y), static_cast<std::uint8_t>(200 + x)});
    return picture;
}

// Decodes a PNG with libspng directly: rows as stored in the file, top row first, RGBA.
std::vector<std::uint8_t> RawPngRows(const std::vector<std::uint8_t>& png, std::uint32_t& width,
                                     std::uint32_t& height) {
    // Goes around Texture2D's own decoder, which could hide a flipped encoder by flipping the rows
    // back.
    spng_ctx* ctx = spng_ctx_new(0);
    // The context reads from the caller's buffer without copying it, so the bytes must stay alive
    // until spng_ctx_free.
    spng_set_png_buffer(ctx, png.data(), png.size());
    spng_ihdr header{};
    spng_get_ihdr(ctx, &header);
    width = header.width;
    height = header.height;
    std::size_t size = 0;
    // Four bytes per pixel whatever the file's own format is, so a 3 x 2 picture gives 24 bytes.
    spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
    std::vector<std::uint8_t> rows(size);
    spng_decode_image(ctx, rows.data(), size, SPNG_FMT_RGBA8, 0);
    spng_ctx_free(ctx);
    return rows;
}

TEST(TextureTest, FormatsKeepTheirChannels) {
    const Texture2D rgba = Pattern(TextureFormat::RGBA32);
    // By the pattern's formula at (2, 1): 40 * 2 + 10 = 90, 100 + 20 = 120, 14 + 3 = 17 and 200 +
    // 2 = 202.
    EXPECT_EQ(rgba.GetPixel32(2, 1), (Color32{90, 120, 17, 202}));
    const Texture2D rgb = Pattern(TextureFormat::RGB24);
    EXPECT_EQ(rgb.GetPixel32(2, 1), (Color32{90, 120, 17, 255}));
    // 3 * 2 pixels of 3 bytes each, so rows are packed without padding.
    EXPECT_EQ(rgb.GetRawTextureData().size(), 18u);
    const Texture2D grey = Pattern(TextureFormat::R8);
    // Only red is stored. It reads back in all three colour channels, with full alpha.
    EXPECT_EQ(grey.GetPixel32(2, 1), (Color32{90, 90, 90, 255}));
    // Reads outside clamp to the edge; writes outside are ignored.
    EXPECT_EQ(rgba.GetPixel32(-5, 9), rgba.GetPixel32(0, 1));
}

TEST(TextureTest, SetPixelsRejectsWrongCount) {
    Texture2D picture(2, 2, TextureFormat::RGB24);
    EXPECT_FALSE(picture.SetPixels32(std::vector<Color32>(3)));
    EXPECT_TRUE(picture.SetPixels32(std::vector<Color32>(4, Color32{1, 2, 3, 4})));
    // The alpha of 4 has no place in RGB24 and reads back as 255.
    EXPECT_EQ(picture.GetPixel32(1, 1), (Color32{1, 2, 3, 255}));
    // This format needs 2 * 2 * 3 = 12 bytes, so 11 is one short.
    EXPECT_FALSE(picture.LoadRawTextureData(std::vector<std::uint8_t>(11)));
}

TEST(TextureTest, PngRoundTripForEveryFormat) {
    for (const TextureFormat format : {TextureFormat::RGB24, TextureFormat::RGBA32, TextureFormat::R8}) {
        const Texture2D original = Pattern(format, 5, 4);
        // Starts with another size than the image, so LoadImage has to replace the dimensions as
        // well as the pixels.
        Texture2D loaded(1, 1);
        std::string error;
        ASSERT_TRUE(loaded.LoadImage(original.EncodeToPNG(), &error)) << error;
        EXPECT_EQ(loaded.width(), 5);
        EXPECT_EQ(loaded.height(), 4);
        // A grey picture comes back as RGB24. The pixel comparison below still holds, because R8
        // reads as equal channels with alpha 255; comparing raw bytes would fail.
        EXPECT_EQ(loaded.format(), format == TextureFormat::RGBA32 ? TextureFormat::RGBA32 : TextureFormat::RGB24);
        EXPECT_EQ(loaded.GetPixels32(), original.GetPixels32()) << ToString(format);
    }
}

TEST(TextureTest, PngFileShowsTheTopRowFirst) {
    const Texture2D picture = Pattern(TextureFormat::RGBA32);
    std::uint32_t width = 0, height = 0;
    const auto rows = RawPngRows(picture.EncodeToPNG(), width, height);
    ASSERT_EQ(width, 3u);
    ASSERT_EQ(height, 2u);
    // First pixel of the file = upper-left corner = (0, height - 1) of the picture.
    EXPECT_EQ(rows[0], 10);
    // Green tells the rows apart: 100 * 1 + 20 = 120 in the upper row and 20 in the lower. The
    // index 3 * 4 + 1 used below skips one row of three RGBA pixels and then red.
    EXPECT_EQ(rows[1], 120);
    // First pixel of the last file row = (0, 0).
    EXPECT_EQ(rows[3 * 4 + 1], 20);
}

TEST(TextureTest, JpegLoadsUprightAsRgb) {
    // A 16 x 16 JPEG whose top half is white and bottom half black, made with libjpeg-turbo.
    std::vector<std::uint8_t> topFirst(16 * 16 * 3);
    for (int row = 0; row < 16; ++row) std::memset(topFirst.data() + row * 16 * 3, row < 8 ? 255 : 0, 16 * 3);
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // JPEG is lossy, but the black and white edge falls on a boundary between 8 x 8 blocks and
    // chroma is not subsampled, so the halves hardly bleed into each other. The checks below still
    // use thresholds, not exact values.
    ASSERT_EQ(tjCompress2(encoder, topFirst.data(), 16, 16 * 3, 16, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, 0), 0);
    // Copied out first, because the buffer was allocated by the library and is released by tjFree.
    const std::vector<std::uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);

    Texture2D picture(1, 1);
    std::string error;
    ASSERT_TRUE(picture.LoadImage(bytes, &error)) << error;
    EXPECT_EQ(picture.format(), TextureFormat::RGB24);
    // Picture rows count from the bottom, so y = 12 is file row 15 - 12 = 3, in the white half,
    // and y = 3 is file row 12, in the black half.
    EXPECT_GT(picture.GetPixel32(4, 12).r, 240);  // upper half: white
    EXPECT_LT(picture.GetPixel32(4, 3).r, 15);    // lower half: black
}

TEST(TextureTest, BadImageBytesAreRejectedAndThePictureKept) {
    const Texture2D source = Pattern(TextureFormat::RGB24);
    const auto png = source.EncodeToPNG();
    std::vector<std::uint8_t> corrupted = png;
    corrupted[corrupted.size() / 2] ^= 0xFF;  // breaks a checksum
    // A header that claims 16000 x 16000 pixels with almost no data.
    std::vector<std::uint8_t> bomb = png;
    // Width and height are big-endian and follow the 8-byte signature and the chunk's 8 bytes of
    // length and type. 0x3E80 is 16000, which as RGBA would need about a gigabyte.
    bomb[16] = 0, bomb[17] = 0, bomb[18] = 0x3E, bomb[19] = 0x80;
    bomb[20] = 0, bomb[21] = 0, bomb[22] = 0x3E, bomb[23] = 0x80;

    // In order: nothing at all, another format's signature, a PNG cut 7 bytes after its header
    // chunk ends at byte 33, the two altered PNGs, and a JPEG that stops inside its first segment.
    const std::vector<std::vector<std::uint8_t>> inputs{{},
                                                        {'G', 'I', 'F', '8'},
                                                        std::vector<std::uint8_t>(png.begin(), png.begin() + 40),
                                                        corrupted,
                                                        bomb,
                                                        {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // A new picture for each input, so a failed load that altered it is reported for that
        // input and does not affect the next one.
        Texture2D picture = Pattern(TextureFormat::RGBA32);
        std::string error;
        EXPECT_FALSE(picture.LoadImage(inputs[i], &error)) << "input " << i;
        EXPECT_FALSE(error.empty()) << "input " << i;
        EXPECT_EQ(picture.width(), 3);
        EXPECT_EQ(picture.GetPixels32(), Pattern(TextureFormat::RGBA32).GetPixels32()) << "input " << i;
    }
}

TEST(TextureTest, ReadPixelsCopiesFromTheActiveTargetClipped) {
    Texture2D picture(2, 2, TextureFormat::RGB24);
    EXPECT_FALSE(picture.ReadPixels({0, 0, 2, 2}, 0, 0));  // no active target
    {
        RenderTexture target(4, 4);
        target.Clear({9, 9, 9, 255});
        target.SetPixel32(3, 3, {1, 2, 3, 255});
        RenderTexture::SetActive(&target);
        // The rectangle reaches past the 4 x 4 target, so only x and y from 2 to 3 are copied.
        // Target (3, 3) lands on (1, 1), and the clipped read still counts as a success.
        ASSERT_TRUE(picture.ReadPixels({2, 2, 4, 4}, 0, 0));
        EXPECT_EQ(picture.GetPixel32(1, 1), (Color32{1, 2, 3, 255}));
        EXPECT_EQ(picture.GetPixel32(0, 0), (Color32{9, 9, 9, 255}));
    }
    EXPECT_EQ(RenderTexture::active(), nullptr) << "a destroyed target stops being active";
}

TEST(TextureTest, ReadPixelsCopiesEachPixelInsideBothPicturesForEveryFormat) {
    // The target is 5 x 4 and the pictures below are 4 x 3, so clipping against the wrong one of
    // the two gives a visible difference.
    RenderTexture target(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            target.SetPixel32(x, y,
                              Color32{static_cast<std::uint8_t>(10 * x + y), static_cast<std::uint8_t>(50 + 7 * y),
                                      static_cast<std::uint8_t>(200 - x), static_cast<std::uint8_t>(9 * x + 3)});
    struct Copy {
        Rect source;
        int destX, destY;
    };
    // Covers overhang on different sides, an empty rectangle, and sources or destinations fully
    // outside. In the third case, source (-2, -1) to (0, 0), the first pixel inside the target is
    // (0, 0) and belongs at (2, 1), so cutting the source must shift the destination too. Four
    // pixels are left, ending at (3, 2).
    const Copy copies[] = {{{0, 0, 5, 4}, 0, 0},  {{1, 2, 3, 2}, 0, 1},  {{-2, -1, 5, 4}, 0, 0},
                           {{0, 0, 5, 4}, -1, 2}, {{3, 1, 9, 9}, 2, -1}, {{7, 0, 2, 2}, 0, 0},
                           {{0, 0, 5, 4}, 4, 3},  {{2, 3, 0, 4}, 0, 0},  {{0, 0, 3, 3}, 1000000, 0},
                           {{3, 2, 5, 5}, 0, 0},  {{0, 0, 5, 4}, 1, 1}};
    const Color32 untouched{1, 1, 1, 1};
    for (const TextureFormat format : {TextureFormat::R8, TextureFormat::RGB24, TextureFormat::RGBA32}) {
        for (const Copy& copy : copies) {
            Texture2D picture(4, 3, format);
            // A known fill makes a write outside the copied area show up as a difference.
            picture.SetPixels32(std::vector<Color32>(12, untouched));
            Texture2D expected = picture;
            // Pixel by pixel: those whose source and destination both lie inside their pictures.
            for (int j = 0; j < static_cast<int>(copy.source.height); ++j)
                for (int i = 0; i < static_cast<int>(copy.source.width); ++i) {
                    const int fromX = static_cast<int>(copy.source.x) + i, fromY = static_cast<int>(copy.source.y) + j;
                    if (fromX < 0 || fromY < 0 || fromX >= 5 || fromY >= 4) continue;
                    // Only the source needs a bounds check in this loop, because SetPixel ignores
                    // positions outside the picture.
                    expected.SetPixel(copy.destX + i, copy.destY + j, target.GetPixel32(fromX, fromY));
                }
            RenderTexture::SetActive(&target);
            // Expected to succeed even when no pixel overlaps; only a lack of an active target
            // made it fail in the previous test.
            ASSERT_TRUE(picture.ReadPixels(copy.source, copy.destX, copy.destY));
            RenderTexture::SetActive(nullptr);
            EXPECT_EQ(picture.GetRawTextureData(), expected.GetRawTextureData())
                << ToString(format) << " from (" << copy.source.x << ", " << copy.source.y << ") to (" << copy.destX
                << ", " << copy.destY << ")";
        }
    }
}

TEST(TextureTest, BlitCopiesAndFlips) {
    const Texture2D source = Pattern(TextureFormat::RGBA32);
    RenderTexture same(3, 2);
    ASSERT_TRUE(Graphics::Blit(&source, &same));
    RenderTexture flipped(3, 2);
    ASSERT_TRUE(Graphics::Blit(&source, &flipped, BlitOptions{.flipVertically = true}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(same.GetPixel32(x, y), source.GetPixel32(x, y));
            EXPECT_EQ(flipped.GetPixel32(x, y), source.GetPixel32(x, 1 - y));
        }
    // Flipping a target onto itself reads a copy, not half-overwritten pixels.
    ASSERT_TRUE(Graphics::Blit(&flipped, &flipped, BlitOptions{.flipVertically = true}));
    // Flipped a second time, the picture matches the source again. The pixel checked is in the
    // upper row, which reading half-overwritten rows could spoil.
    EXPECT_EQ(flipped.GetPixel32(2, 1), source.GetPixel32(2, 1));
    // The cast states which pointer type is meant, since a bare nullptr carries none.
    EXPECT_FALSE(Graphics::Blit(static_cast<const Texture2D*>(nullptr), &same));
}

// The texture-coordinate rotation about the image centre that saving a camera frame uses.
glm::mat4 DisplayRotation(float degrees) {
    const float theta = -degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    // Starts from the identity, so the entries not set below leave the remaining coordinates
    // unchanged.
    glm::mat4 m(1.0f);
    // Rows (c, -s, (1 - c + s)/2, 0), (s, c, (1 - s - c)/2, 0); glm is column-major: m[column][row].
    m[0][0] = c, m[1][0] = -s, m[3][0] = (1 - c + s) / 2;
    // The offsets keep the centre fixed: for u = v = 0.5 the terms in c and s cancel and both
    // results are 0.5, whatever the angle.
    m[0][1] = s, m[1][1] = c, m[3][1] = (1 - s - c) / 2;
    return m;
}

TEST(TextureTest, DisplayTransformRotatesTheCameraImage) {
    const Texture2D source = Pattern(TextureFormat::RGB24);  // 3 wide, 2 high
    Material material("Tessel/CameraImage");
    material.SetMatrix("_DisplayTransform", DisplayRotation(90));
    RenderTexture target(2, 3);  // rotated by 90 degrees: sizes swap
    // Sampling at pixel centres explains the mapping: destination (0, 0) has uv (1/4, 1/6), which
    // becomes (1/6, 3/4) and falls in source pixel (0, 1). Being half a pixel from any edge also
    // absorbs the tiny error of a float cosine at 90 degrees.
    ASSERT_TRUE(Graphics::Blit(&source, &target, material));
    // With c = 0 and s = -1, uv' = (v, 1 - u): destination (x, y) shows source (y, 1 - x).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(target.GetPixel32(x, y), source.GetPixel32(y, 1 - x)) << x << "," << y;

    // Replaces the matrix in the same material. At 0 degrees c = 1 and s = 0, so both offsets
    // vanish and the image is copied upright.
    material.SetMatrix("_DisplayTransform", DisplayRotation(0));
    RenderTexture upright(3, 2);
    ASSERT_TRUE(Graphics::Blit(&source, &upright, material));
    EXPECT_EQ(upright.GetPixel32(2, 1), source.GetPixel32(2, 1));
}

TEST(TextureTest, MaterialDefaultsTintAndCustomShaders) {
    Material material("Unlit");
    EXPECT_EQ(material.GetFloat("_Alpha"), 0.0f);
    EXPECT_EQ(material.GetMatrix("_DisplayTransform"), glm::mat4(1.0f));
    EXPECT_EQ(material.color(), Color::White());
    // Checked after color() was read, so asking for a default must not add the property.
    EXPECT_FALSE(material.HasProperty("_Color"));

    auto texture = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32);
    texture->SetPixel(0, 0, Color32{200, 100, 50, 255});
    material.SetMainTexture(texture);
    material.SetColor(Color{0.5f, 1, 1, 1});
    const Material copy = material;  // properties copied, texture shared
    RenderTexture target(1, 1);
    ASSERT_TRUE(Graphics::DrawMaterial(&target, copy));
    // The tint multiplies per channel: red is 200 * 0.5 = 100, while green and blue are multiplied
    // by 1.
    EXPECT_EQ(target.GetPixel32(0, 0), (Color32{100, 100, 50, 255}));

    Graphics::RegisterShader("Test/Gradient", [](const Material&, glm::vec2 uv) { return Color{uv.x, uv.y, 0, 1}; });
    Material gradient("Test/Gradient");
    RenderTexture wide(2, 1);
    ASSERT_TRUE(Graphics::DrawMaterial(&wide, gradient));
    // The shader gets uv at pixel centres, here (0.25, 0.5) and (0.75, 0.5). Scaled by 255 and
    // rounded, 63.75 gives 64, 127.5 gives 128 and 191.25 gives 191.
    EXPECT_EQ(wide.GetPixel32(0, 0), (Color32{64, 128, 0, 255}));
    EXPECT_EQ(wide.GetPixel32(1, 0), (Color32{191, 128, 0, 255}));
    // Registration is not tied to the material or this scope, so the shader would otherwise stay
    // available to later tests.
    Graphics::UnregisterShader("Test/Gradient");
}

}  // namespace
}  // namespace Tessel::Engine
