// Feeds arbitrary bytes to the picture decoder (PNG and JPEG): it must reject or decode, never crash,
// and a rejected input must leave the picture unchanged.
#include "engine/render/Texture2D.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Tessel::Engine::Texture2D picture(2, 2, Tessel::Engine::TextureFormat::RGB24);
    picture.SetPixel(1, 1, Tessel::Engine::Color32{1, 2, 3, 255});
    std::string error;
    if (picture.LoadImage(std::span(data, size), &error)) {
        const std::size_t expected = static_cast<std::size_t>(picture.width()) *
                                     static_cast<std::size_t>(picture.height()) *
                                     static_cast<std::size_t>(Tessel::Engine::BytesPerPixel(picture.format()));
        if (picture.GetRawTextureData().size() != expected) std::abort();
        (void)picture.EncodeToPNG();
    } else if (picture.width() != 2 || picture.GetPixel32(1, 1).b != 3 || error.empty()) {
        std::abort();
    }
    return 0;
}
