// The KTX 2 loader: every error code from a small file made for it, and the pixels of the images it
// accepts (formats, Zstandard, levels, faces, layers, orientation).
#include "Ktx2Builder.h"

#include "engine/render/Texture2D.h"
#include "primitives/ktx/KtxDecoder.h"

#include <gtest/gtest.h>

#include <functional>

namespace Tessel::Vela {
namespace {

using Code = KtxLoaderErrorCode;
using Testing::Ktx2Builder;

// One row of the error table. The change function edits the builder and the options before the
// file is built, while damage edits the finished bytes, which allows breakage the builder has no
// setting for, such as a truncated file. The name also becomes part of the test's name, so it must
// be unique and use characters gtest accepts there.
struct ErrorCase {
    const char* name;
    std::function<void(Ktx2Builder&, KtxLoadOptions&)> change;
    std::function<void(std::vector<std::uint8_t>&)> damage;  // applied to the built bytes
    Code expected;
};

std::vector<ErrorCase> ErrorCases() {
    // The test calls damage without checking it, so a row that breaks nothing still needs a
    // callable; an empty std::function would throw when called.
    auto none = [](std::vector<std::uint8_t>&) {};
    return {
        {"Ktx1File",
         [](Ktx2Builder& b, KtxLoadOptions&) {
             // Only the two version characters differ from the builder's default identifier, so
             // this row separates a known but unsupported version from bytes that are no KTX file,
             // which the NotKtxAtAll row answers with LoadingFailed.
             b.identifier = std::vector<std::uint8_t>{0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
         },
         none, Code::UnsupportedVersion},
        {"UnknownVkFormat", [](Ktx2Builder& b, KtxLoadOptions&) { b.vkFormat = 999; }, none, Code::UnsupportedFormat},
        {"ZlibSupercompression", [](Ktx2Builder& b, KtxLoadOptions&) { b.scheme = 3; }, none, Code::UnsupportedFormat},
        {"UndefinedFormatNotBasis", [](Ktx2Builder& b, KtxLoadOptions&) { b.vkFormat = 0; }, none,
         Code::UnsupportedFormat},
        {"Bc1Blocks", [](Ktx2Builder& b, KtxLoadOptions&) { b.vkFormat = 131; }, none, Code::FormatUnsupportedBySystem},
        {"HalfFloat",
         [](Ktx2Builder& b, KtxLoadOptions&) {
             b.vkFormat = 97;
             b.typeSize = 2;
         },
         none, Code::FormatUnsupportedBySystem},
        {"Etc1sWithoutBasisLZ",
         [](Ktx2Builder& b, KtxLoadOptions&) {
             // The scheme stays 0 here. The BasisLZ row has the same format and colour model with
             // scheme 1, so the supercompression field alone moves the answer from
             // NotSuperCompressed to TranscodeFailed.
             b.vkFormat = 0;
             b.colorModel = 163;
         },
         none, Code::NotSuperCompressed},
        {"NotKtxAtAll",
         [](Ktx2Builder& b, KtxLoadOptions&) {
             // The replacement is twelve bytes long like the real identifier, because the header
             // fields are written from byte 12 onwards.
             b.identifier = std::vector<std::uint8_t>{'P', 'N', 'G', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
         },
         none, Code::LoadingFailed},
        {"HeaderCutShort", [](Ktx2Builder&, KtxLoadOptions&) {}, [](std::vector<std::uint8_t>& f) { f.resize(60); },
         Code::LoadingFailed},
        {"LevelCutShort", [](Ktx2Builder&, KtxLoadOptions&) {},
         [](std::vector<std::uint8_t>& f) { f.resize(f.size() - 5); }, Code::LoadingFailed},
        {"LevelSizesDisagree", [](Ktx2Builder& b, KtxLoadOptions&) { b.level0ByteLengthDelta = -4; }, none,
         Code::LoadingFailed},
        {"LevelTooSmallForImages", [](Ktx2Builder& b, KtxLoadOptions&) { b.level0 = std::vector<std::uint8_t>(12, 0); },
         none, Code::LoadingFailed},
        {"BrokenZstd", [](Ktx2Builder& b, KtxLoadOptions&) { b.scheme = 2; },
         [](std::vector<std::uint8_t>& f) { f[f[80] | f[81] << 8] ^= 0xFF; },  // the frame's magic number
         Code::LoadingFailed},
        {"TooManyLevels", [](Ktx2Builder& b, KtxLoadOptions&) { b.levels = 5; }, none, Code::LoadingFailed},
        {"FiveFaces", [](Ktx2Builder& b, KtxLoadOptions&) { b.faces = 5; }, none, Code::LoadingFailed},
        {"BasisLZ",
         [](Ktx2Builder& b, KtxLoadOptions&) {
             b.vkFormat = 0;
             b.scheme = 1;
             b.colorModel = 163;
         },
         none, Code::TranscodeFailed},
        {"UastcZstd",
         [](Ktx2Builder& b, KtxLoadOptions&) {
             b.vkFormat = 0;
             b.scheme = 2;
             b.colorModel = 166;
         },
         none, Code::TranscodeFailed},
        {"LayerBeyondArray",
         [](Ktx2Builder& b, KtxLoadOptions& o) {
             // Two layers have the indices 0 and 1, so 2 is the first one out of range.
             b.layers = 2;
             o.layer = 2;
         },
         none, Code::InvalidLayer},
        {"LayerOfNoArray", [](Ktx2Builder&, KtxLoadOptions& o) { o.layer = 1; }, none, Code::InvalidLayer},
        {"LevelBeyondChain",
         [](Ktx2Builder& b, KtxLoadOptions& o) {
             // Two levels fit a 4x2 image, so the file itself is valid and only the requested
             // index 2 is wrong.
             b.levels = 2;
             o.mipLevel = 2;
         },
         none, Code::InvalidLevel},
        {"SeventhCubeFace",
         [](Ktx2Builder& b, KtxLoadOptions& o) {
             // Cube faces are square, so the default 4x2 size is replaced to keep the size from
             // being the reason for the refusal. Six faces have the indices 0 to 5.
             b.width = b.height = 2;
             b.faces = 6;
             o.faceSlice = 6;
         },
         none, Code::InvalidFace},
        {"FaceOfPlainTexture", [](Ktx2Builder&, KtxLoadOptions& o) { o.faceSlice = 1; }, none, Code::InvalidFace},
        {"SliceBeyondDepth",
         [](Ktx2Builder& b, KtxLoadOptions& o) {
             b.depth = 4;
             o.faceSlice = 4;
         },
         none, Code::InvalidSlice},
        {"SliceBeyondLevelDepth",
         [](Ktx2Builder& b, KtxLoadOptions& o) {
             // Depth halves with each level: 4 slices at level 0 become 4 >> 1 = 2 at level 1.
             // Slice 2 exists in the base level but not in the requested one, so the check has to
             // use the depth of the level.
             b.depth = 4;
             b.levels = 2;
             o.mipLevel = 1;
             o.faceSlice = 2;
         },
         none, Code::InvalidSlice},
    };
}

class KtxErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Runs one row in a fixed order: change, build, damage, decode. Besides the code it requires that
// a failure carries a message and no texture, so callers can rely on a null texture after an
// error.
TEST_P(KtxErrorTest, AnswersItsCodeWithoutATexture) {
    Ktx2Builder builder;
    KtxLoadOptions options;
    GetParam().change(builder, options);
    std::vector<std::uint8_t> file = builder.Build();
    GetParam().damage(file);
    const KtxTextureResult result = DecodeKtx2(file, options);
    EXPECT_EQ(result.errorCode, GetParam().expected) << ToString(result.errorCode) << ": " << result.message;
    EXPECT_EQ(result.texture, nullptr);
    EXPECT_FALSE(result.message.empty());
}

// The last argument names each instance after its row instead of its index, so a failing run shows
// which case broke.
INSTANTIATE_TEST_SUITE_P(EveryCode, KtxErrorTest, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins the state of a default-constructed result, and the number 12 behind its code, so that
// reordering the enumerators shows up here.
TEST(KtxResultTest, AResultNoLoadHasSetSaysLoadingIsNotEnabled) {
    EXPECT_EQ(KtxTextureResult{}.errorCode, Code::TesselKTXNotEnabled);
    EXPECT_EQ(static_cast<std::int32_t>(Code::TesselKTXNotEnabled), 12);
    EXPECT_EQ(ToString(Code::InvalidSlice), "InvalidSlice");
}

// The builder's pattern for one pixel, taking the four channels in file order as red, green, blue
// and alpha. For a format that stores blue first the caller must swap r and b itself.
Engine::Color32 Expected(std::uint32_t level, std::uint32_t image, std::uint32_t x, std::uint32_t y) {
    return {Ktx2Builder::Pattern(level, image, x, y, 0), Ktx2Builder::Pattern(level, image, x, y, 1),
            Ktx2Builder::Pattern(level, image, x, y, 2), Ktx2Builder::Pattern(level, image, x, y, 3)};
}

// Builds, decodes and reads one pixel with y counted from the top, as the file pattern counts it.
// GetPixel32 counts rows from the bottom, so in an image 2 high row 0 from the top is read at y =
// 1. A failed load is recorded and gives a default colour instead of dereferencing a null texture.
Engine::Color32 Decoded(const Ktx2Builder& builder, const KtxLoadOptions& options, int x, int yFromTop) {
    const KtxTextureResult result = DecodeKtx2(builder.Build(), options);
    EXPECT_EQ(result.errorCode, Code::Success) << result.message;
    if (!result.texture) return {};
    return result.texture->GetPixel32(x, result.texture->height() - 1 - yFromTop);
}

TEST(KtxDecodeTest, Rgba8IsUprightWithTheFileFirstRowOnTop) {
    Ktx2Builder builder;
    const KtxTextureResult result = DecodeKtx2(builder.Build(), {});
    ASSERT_EQ(result.errorCode, Code::Success) << result.message;
    ASSERT_EQ(result.texture->width(), 4);
    ASSERT_EQ(result.texture->height(), 2);
    EXPECT_EQ(result.texture->format(), Engine::TextureFormat::RGBA32);
    // The corners differ in both coordinates, so a flip along either axis is noticed: the file's
    // first pixel is (0, 1, 2, 3) and its last, at x = 3 and y = 1, is (19, 20, 21, 22).
    EXPECT_EQ(result.texture->GetPixel32(0, 1), Expected(0, 0, 0, 0));  // top left
    EXPECT_EQ(result.texture->GetPixel32(3, 0), Expected(0, 0, 3, 1));  // bottom right
}

TEST(KtxDecodeTest, UpwardOrientationKeepsTheFileRowOrder) {
    Ktx2Builder builder;
    // With this value the file's first row is the bottom one, so it lands at y = 0, where the
    // default file without the key has it at y = 1.
    builder.orientation = "ru";
    const KtxTextureResult result = DecodeKtx2(builder.Build(), {});
    ASSERT_EQ(result.errorCode, Code::Success);
    EXPECT_EQ(result.texture->GetPixel32(0, 0), Expected(0, 0, 0, 0));
}

// Both builders make the same pattern and differ only in the scheme, so comparing the whole raw
// data covers every pixel and the row order at once.
TEST(KtxDecodeTest, ZstdSupercompressedLevelsDecodeToTheSamePixels) {
    Ktx2Builder plain;
    Ktx2Builder packed;
    packed.scheme = 2;
    EXPECT_EQ(DecodeKtx2(packed.Build(), {}).texture->GetRawTextureData(),
              DecodeKtx2(plain.Build(), {}).texture->GetRawTextureData());
}

TEST(KtxDecodeTest, BgraAndBgrSwapRedAndBlue) {
    Ktx2Builder bgra;
    bgra.vkFormat = 50;  // B8G8R8A8_SRGB
    // Pixel (1, 0) holds the file bytes 3, 4, 5, 6, so the decoded colour must be red 5, green 4,
    // blue 3 and alpha 6.
    const Engine::Color32 pixel = Decoded(bgra, {}, 1, 0);
    const Engine::Color32 file = Expected(0, 0, 1, 0);
    EXPECT_EQ(pixel, (Engine::Color32{file.b, file.g, file.r, file.a}));

    Ktx2Builder bgr;
    bgr.vkFormat = 30;
    // The builder does not derive the pixel size from vkFormat; both must be set together or the
    // level data has the wrong length for the format.
    bgr.bytesPerPixel = 3;
    const KtxTextureResult result = DecodeKtx2(bgr.Build(), {});
    ASSERT_EQ(result.errorCode, Code::Success) << result.message;
    EXPECT_EQ(result.texture->format(), Engine::TextureFormat::RGB24);
    // Row 1 of the raw data is the top row, since rows are stored from the bottom. Its first pixel
    // starts at byte (1 * 4 + 0) * 3 = 12, and its red must be the third byte of the file's pixel,
    // which is 2.
    EXPECT_EQ(result.texture->GetRawTextureData()[(1 * 4 + 0) * 3 + 0], Ktx2Builder::Pattern(0, 0, 0, 0, 2));
}

TEST(KtxDecodeTest, PicksTheRequestedLevelFaceLayerAndSlice) {
    Ktx2Builder mips;
    // Three levels are the full chain of a 4x2 image: 4x2, 2x1 and 1x1. At level 1 the first
    // channel of pixel (1, 0) is 97 + 3 = 100, a value that level 0 does not contain.
    mips.levels = 3;
    KtxLoadOptions level1;
    level1.mipLevel = 1;
    EXPECT_EQ(Decoded(mips, level1, 1, 0), Expected(1, 0, 1, 0));
    EXPECT_EQ(DecodeKtx2(mips.Build(), level1).texture->width(), 2);

    Ktx2Builder cube;
    cube.width = cube.height = 2;
    cube.faces = 6;
    KtxLoadOptions face4;
    // Each image in a level shifts the pattern by 50, so face 4 starts at 200 and a wrong face
    // gives a different colour.
    face4.faceSlice = 4;
    EXPECT_EQ(Decoded(cube, face4, 0, 0), Expected(0, 4, 0, 0));

    Ktx2Builder array;
    array.layers = 3;
    array.faces = 1;
    KtxLoadOptions layer2;
    layer2.layer = 2;
    EXPECT_EQ(Decoded(array, layer2, 0, 0), Expected(0, 2, 0, 0));

    Ktx2Builder volume;
    volume.depth = 3;
    // Compression covers a whole level, so slice 1 has to be found in the decompressed data. The
    // first channel at (2, 1) is 50 + 10 + 6 = 66.
    volume.scheme = 2;
    KtxLoadOptions slice1;
    slice1.faceSlice = 1;
    EXPECT_EQ(Decoded(volume, slice1, 2, 1), Expected(0, 1, 2, 1));
}

TEST(KtxDecodeTest, GreyAndMipChainFlag) {
    Ktx2Builder grey;
    grey.vkFormat = 9;
    grey.bytesPerPixel = 1;
    grey.levels = 2;
    const KtxTextureResult chain = DecodeKtx2(grey.Build(), {});
    ASSERT_EQ(chain.errorCode, Code::Success) << chain.message;
    EXPECT_EQ(chain.texture->format(), Engine::TextureFormat::R8);
    EXPECT_TRUE(chain.texture->mipChain());
    KtxLoadOptions single;
    // The file still has two levels; switching the option off must give a texture without a chain,
    // while the default options above keep it.
    single.mipChain = false;
    EXPECT_FALSE(DecodeKtx2(grey.Build(), single).texture->mipChain());
}

}  // namespace
}  // namespace Tessel::Vela
