// TfsWriter: writes a frame-stream file chunk by chunk (see ar/tfs/TfsFormat.h). Every frame is on
// disk as a whole, checksummed chunk as soon as WriteFrame returns, so a file cut short by a crash or
// a kill still reads up to its last whole frame; Close adds the index and the tail.
//
// A new file is written in place. When the target already exists, the new stream goes to a temporary
// file in the same folder that replaces the target only when Close succeeds, so an old recording is
// never lost to a failed new one.
//
// Ownership: owns its file. Thread affinity: one thread at a time (the recorder's writer thread).
#pragma once

#include "ar/tfs/TfsFile.h"
#include "ar/tfs/TfsFormat.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace Tessel::AR::Tfs {

class TfsWriter {
public:
    // Creates the file (and missing parent folders) and writes the signature and the header.
    // Throws TfsIoError.
    TfsWriter(const std::filesystem::path& path, const StreamHeader& header);
    // Closes the file when Close was not called (errors are logged, not thrown).
    ~TfsWriter();
    TfsWriter(const TfsWriter&) = delete;
    TfsWriter& operator=(const TfsWriter&) = delete;

    // Only before the first frame.
    void WriteGroundTruthHeader(const GroundTruthHeader& header);
    // Appends a frame; its frameIndex is set to the number of frames written before it. A frame whose
    // timestamp is not later than the previous one is refused (returns false), so that the index stays
    // ordered by time, and so is one that no reader would decode (FrameValueProblem; logged as a
    // warning). Throws TfsIoError.
    bool WriteFrame(FrameRecord frame);
    // The ground truth of the frame written last (its frameIndex is set accordingly).
    void WriteGroundTruth(GroundTruthRecord record);
    // Writes index and tail, flushes to disk and, when replacing a file, renames over it. Idempotent.
    // Throws TfsIoError.
    void Close();

    std::uint32_t frameCount() const { return static_cast<std::uint32_t>(entries.size()); }
    std::uint64_t bytesWritten() const { return offset; }
    const std::filesystem::path& path() const { return target; }

private:
    void Write(std::span<const std::span<const std::uint8_t>> parts);

    std::filesystem::path target;
    std::size_t refusedFrames = 0;      // frames no reader would decode
    std::filesystem::path writingPath;  // target itself, or the temporary file that replaces it
    Detail::FileDescriptor file;
    std::uint64_t offset = 0;
    std::vector<IndexEntry> entries;
    bool closed = false;
};

}  // namespace Tessel::AR::Tfs
