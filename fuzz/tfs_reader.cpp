// Reads arbitrary bytes as a frame-stream file: opening (index or recovery), every frame, its ground
// truth and its image. Must never crash, hang or read out of bounds; bad input ends in TfsFormatError,
// TfsIoError or JpegError.
#include "ar/frames/JpegCodec.h"
#include "ar/tfs/TfsReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// One in-memory file for every input, reached by path as the reader needs.
int MemoryFile() {
    static const int fd = ::memfd_create("tfs-fuzz", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFile();
    if (fd < 0 || ::ftruncate(fd, 0) != 0) return 0;
    if (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        const Tessel::AR::Tfs::TfsReader reader(path);
        for (std::size_t i = 0; i < reader.frameCount() && i < 64; ++i) {
            try {
                const auto frame = reader.ReadFrame(i);
                reader.ReadGroundTruth(i);
                Tessel::AR::JpegSize jpegSize;
                Tessel::AR::JpegCodec::DecodeRgb(*frame.imageBytes, jpegSize, std::int64_t{1} << 20);
            } catch (const std::exception&) {}
        }
        if (reader.frameCount() > 0) reader.FrameAtTime(reader.duration() / 2);
    } catch (const std::exception&) {}
    return 0;
}
