// Camera image buffers: lazy JPEG decoding and encoding, and pictures whose JPEG does not match.
#include "ArTestSupport.h"

#include "ar/frames/ImageBuffer.h"

#include <gtest/gtest.h>

namespace Tessel::AR {
namespace {

TEST(ImageBufferTest, PixelsBecomeJpegOnceAndJpegBecomesPixelsOnce) {
    const auto rgb = Testing::GradientRgb(40, 30, 3);
    const auto fromPixels = ImageBuffer::FromRgb(40, 30, rgb);
    EXPECT_EQ(fromPixels->ExistingJpeg(), nullptr);
    const auto jpeg = fromPixels->Jpeg(90);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(fromPixels->Jpeg(10), jpeg);  // encoded once, kept

    const auto fromJpeg = ImageBuffer::FromJpeg(40, 30, jpeg);
    EXPECT_EQ(fromJpeg->ExistingJpeg(), jpeg);  // a recorded picture is stored again without re-encoding
    const auto decoded = fromJpeg->Rgb();
    EXPECT_EQ(decoded.data(), fromJpeg->Rgb().data());  // decoded once
    EXPECT_LT(Testing::MeanAbsoluteDifference(decoded, rgb), 3.0);
}

TEST(ImageBufferTest, AJpegThatIsNotTheRecordedSizeOrNotAJpegIsRefusedWhenRead) {
    const auto jpeg = std::make_shared<const std::vector<std::uint8_t>>(
        JpegCodec::EncodeRgb(Testing::GradientRgb(32, 24, 1), 32, 24, 80));
    EXPECT_THROW(ImageBuffer::FromJpeg(16384, 16384, jpeg)->Rgb(), JpegError);
    EXPECT_THROW(ImageBuffer::FromJpeg(32, 23, jpeg)->Rgb(), JpegError);
    auto cut = std::make_shared<const std::vector<std::uint8_t>>(jpeg->begin(), jpeg->begin() + 200);
    EXPECT_THROW(ImageBuffer::FromJpeg(32, 24, cut)->Rgb(), JpegError);
    const auto text = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'n', 'o', 'p', 'e'});
    EXPECT_THROW(ImageBuffer::FromJpeg(32, 24, text)->Rgb(), JpegError);
    EXPECT_THROW(ImageBuffer::FromRgb(4, 4, std::vector<std::uint8_t>(10)), std::invalid_argument);
}

}  // namespace
}  // namespace Tessel::AR

#include "ar/sources/V4l2Capture.h"

namespace Tessel::AR {
namespace {

TEST(YuyvToRgbTest, ConvertsLimitedRangeBt601PairsToRgb) {
    // Two pixel pairs: white and black sharing neutral chroma, then a saturated red pair.
    const std::vector<std::uint8_t> yuyv{235, 128, 16, 128, 81, 90, 81, 240};
    std::vector<std::uint8_t> rgb;
    YuyvToRgb(yuyv, 4, 1, rgb);
    ASSERT_EQ(rgb.size(), 12u);
    EXPECT_EQ((std::vector<std::uint8_t>(rgb.begin(), rgb.begin() + 6)),
              (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 0}));
    EXPECT_GE(rgb[6], 250);  // red
    EXPECT_LE(rgb[7], 5);
    EXPECT_LE(rgb[8], 5);
    // A buffer shorter than the picture fills what it has and leaves the rest black.
    YuyvToRgb(std::vector<std::uint8_t>{235, 128, 235, 128}, 4, 1, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[9], 0);
}

}  // namespace
}  // namespace Tessel::AR
