// Image: a handle to one camera image (ar/frames/ImageBuffer.h holds the pixels). The receiver releases it
// after use. Thread affinity: see Handle; the buffer itself may go to any thread.
#pragma once

#include "ar/frames/Handle.h"
#include "ar/frames/ImageBuffer.h"

namespace Tessel::AR {

class Image : public Handle<ImageBuffer, HandleKind::Image> {
public:
    using Handle::Handle;

    int width() const { return Get("width").width(); }
    int height() const { return Get("height").height(); }
    PixelFormat format() const { return Get("format").format(); }
    // RGB pixels, rows top to bottom (decodes a recorded JPEG on first use; throws JpegError).
    std::span<const std::uint8_t> buffer() const { return Get("buffer").Rgb(); }
    // The shared buffer, for handing the pixels to another thread without copying.
    std::shared_ptr<const ImageBuffer> shared() const { return ShareData("shared"); }

    Image Share() const { return Image(ShareData("Share")); }
};

}  // namespace Tessel::AR
