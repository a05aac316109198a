#include "localizer/JpegGrey.h"

#include <turbojpeg.h>

#include <memory>

namespace Tessel::Vela::LocalCloud {

std::optional<GreyImage> DecodeJpegGrey(std::string_view jpeg, std::string& error, int64_t maxPixels) {
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    if (!handle) {
        error = "no JPEG decoder";
        return std::nullopt;
    }
    auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
    const auto size = static_cast<unsigned long>(jpeg.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (jpeg.empty() ||
        tjDecompressHeader3(handle.get(), bytes, size, &width, &height, &subsampling, &colourspace) != 0) {
        error = "not a JPEG";
        return std::nullopt;
    }
    if (width <= 0 || height <= 0) {
        error = "not a JPEG";
        return std::nullopt;
    }
    if (static_cast<int64_t>(width) * height > maxPixels) {
        error = "a JPEG of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large";
        return std::nullopt;
    }
    GreyImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height))};
    if (tjDecompress2(handle.get(), bytes, size, image.Pixels.data(), width, 0, height, TJPF_GRAY,
                      TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING) != 0) {
        error = std::string("the JPEG does not decode: ") + tjGetErrorStr2(handle.get());
        return std::nullopt;
    }
    return image;
}

}  // namespace Tessel::Vela::LocalCloud
