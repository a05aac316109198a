// TfsFramePicture: the picture of the frame a frame-stream file shows at a time, written as a PNG
// file (atomically) — what `tfs frame` gives a map builder to look at. Thread-safe (the reader is only
// read).
#pragma once

#include "ar/tfs/TfsReader.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>

namespace Tessel::AR::Tfs {

// The stream has no frame at that time, or the frame no picture that decodes; what() says which.
class FramePictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WrittenFramePicture {
    std::size_t index = 0;  // of the frame in the stream
    double timestamp = 0;   // the frame's, in the stream's clock
    int width = 0;
    int height = 0;
};

// The frame shown `secondsFromStart` after the first one (TfsReader::FrameAtTime), written to `out`.
// Throws FramePictureError ("the stream has no frames", "frame N has no readable image: ..."),
// Engine::FileError when `out` cannot be written, and what the reader throws for a damaged frame.
WrittenFramePicture WriteFramePicture(const TfsReader& reader, double secondsFromStart,
                                      const std::filesystem::path& out);

}  // namespace Tessel::AR::Tfs
