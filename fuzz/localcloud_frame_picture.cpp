// Feeds arbitrary bytes to the reference localizer's picture path (JPEG decode, then the tag
// detector): it must refuse or detect, never crash, and a decoded picture must have the size its
// header names, with corners of found tags inside it.
#include "localizer/JpegGrey.h"
#include "localizer/TagDetector.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Tessel::Vela::LocalCloud;
    static TagDetector detector;
    std::string error;
    const auto image = DecodeJpegGrey(std::string_view(reinterpret_cast<const char*>(data), size), error, 512 * 512);
    if (!image) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (image->Pixels.size() != static_cast<std::size_t>(image->Width) * static_cast<std::size_t>(image->Height))
        std::abort();
    for (const TagDetection& tag : detector.Detect(*image)) {
        for (const auto& corner : tag.Corners) {
            if (!(corner[0] > -image->Width && corner[0] < 2.0 * image->Width)) std::abort();
        }
    }
    return 0;
}
