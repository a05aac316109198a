// TfsWriter: writes a frame-stream file chunk by chunk (see ar/tfs/TfsFormat.h). Every frame is on
// disk as a whole, checksummed chunk as soon as WriteFrame returns, so a file cut short by a crash or
// a kill still reads up to its last whole frame; Close adds the index and the tail.
//
// Where the frames go until Close (Publish): a live recording is written in place when its file is
// new, so a crash leaves the frames that reached the disk (read back as recovered, never as intact); a
// stream made in one go (a synthetic one) goes to a temporary file that takes the final name only when
// Close succeeds, so a full disk or a kill leaves nothing under that name. A target that already
// exists is always replaced through a temporary, so an old recording is never lost to a failed new one.
//
// One writer per file: the writer holds a lock beside its target (".<name>.lock") from the start to
// Close, and a second writer of the same file is refused (TfsIoError, EBUSY) instead of replacing the
// first one's frames. A target that is not a regular file (a device, a FIFO, a folder) is refused. After
// a failed write nothing more is written: no index marks the stream finished.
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
    enum class Publish {
        AsWritten,   // a new file is written in place (live recordings)
        WhenClosed,  // the file appears under its name only when Close succeeds
    };

    // Creates the file (and missing parent folders) and writes the signature and the header.
    // Throws TfsIoError.
    TfsWriter(const std::filesystem::path& path, const StreamHeader& header, Publish publish = Publish::AsWritten);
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
    // Writes index and tail, flushes to disk and, when writing a temporary, renames it over the target.
    // Idempotent. Throws TfsIoError; after a failed write it writes nothing more, removes a temporary
    // and throws again.
    void Close();

    std::uint32_t frameCount() const { return static_cast<std::uint32_t>(entries.size()); }
    std::uint64_t bytesWritten() const { return offset; }
    const std::filesystem::path& path() const { return target; }

private:
    void Write(std::span<const std::span<const std::uint8_t>> parts);

    void Abandon();

    std::filesystem::path target;
    std::size_t refusedFrames = 0;      // frames no reader would decode
    std::filesystem::path writingPath;  // target itself, or the temporary file that replaces it
    std::filesystem::path lockPath;     // ".<name>.lock" beside the target, held until Close
    Detail::FileDescriptor lock;
    Detail::FileDescriptor file;
    bool failed = false;  // a write failed: the stream is left without an index
    std::uint64_t offset = 0;
    std::vector<IndexEntry> entries;
    bool closed = false;
};

}  // namespace Tessel::AR::Tfs
