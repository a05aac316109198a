// TfsReader: opens a frame-stream file (see ar/tfs/TfsFormat.h) for random access by frame.
//
// Opening reads the header and the index, then checks every frame the index lists against the index:
// its chunk is whole (checksum), its values sound (FrameValueProblem), its own timestamp the one the
// index gives, later than the frame kept before it and within MaxStreamSeconds of the first. When the
// index is missing or damaged — the file was cut short by a crash or a kill, or its end was
// overwritten — the reader walks the chunks from the start instead and keeps every frame up to the
// first chunk that is incomplete or fails its checksum (a frame failing its checksum is passed over
// when a sound chunk follows where its length says it ends): recovered() is then true and recoveryReason()
// says what was found. On both paths a frame that breaks a rule is malformed: it is left out (never
// decoded for playing, never sent), counted by malformedFrames(), and the frames after it are kept;
// the length of the stream comes from the frames kept. An index holding a timestamp that is not a
// finite number, one out of order or more than MaxStreamSeconds after the first, counts as damaged. Opening fails
// (TfsFormatError) when the file is not a frame stream at all (no signature or no valid header) or not a regular file
// (a folder, FIFO or device is refused without blocking); it fails with TfsIoError when the file cannot be read.
//
// Thread affinity: the reader is immutable after opening; ReadFrame and ReadGroundTruth use
// positioned reads and may be called from several threads at once.
#pragma once

#include "ar/tfs/TfsFile.h"
#include "ar/tfs/TfsFormat.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::AR::Tfs {

class TfsReader {
public:
    explicit TfsReader(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return filePath; }
    const StreamHeader& header() const { return streamHeader; }
    const std::optional<GroundTruthHeader>& groundTruthHeader() const { return truthHeader; }
    bool recovered() const { return wasRecovered; }
    const std::string& recoveryReason() const { return reason; }
    // Frames left out as malformed, on either path, and what was wrong with the first of them.
    std::size_t malformedFrames() const { return malformed; }
    const std::string& firstMalformed() const { return firstMalformedReason; }

    std::size_t frameCount() const { return entries.size(); }
    const std::vector<IndexEntry>& index() const { return entries; }
    bool hasGroundTruth() const;
    // Timestamp of the first frame (0 for a stream without frames).
    double startTimestamp() const;
    // Last timestamp minus the first (0 for fewer than two frames).
    double duration() const;

    // Reads one frame; throws TfsFormatError when its chunk is damaged or no longer the one checked at
    // opening (the file changed), std::out_of_range for a bad number.
    FrameRecord ReadFrame(std::size_t frame) const;
    // The ground truth of a frame, when the file has one for it.
    std::optional<GroundTruthRecord> ReadGroundTruth(std::size_t frame) const;
    // The last frame whose timestamp is at most `secondsFromStart` after the first frame's (0 for
    // times before the start; the last frame for times past the end). Needs at least one frame.
    std::size_t FrameAtTime(double secondsFromStart) const;

private:
    std::vector<std::uint8_t> ReadChunk(std::uint64_t offset, const ChunkType& expected) const;
    bool TryReadIndex();
    void CheckIndexedFrames();
    // Reads and decodes the frame chunk at `offset`; throws TfsFormatError when it is malformed.
    FrameRecord DecodeFrameAt(std::uint64_t offset) const;
    // Why `frame` cannot follow the frames kept so far, or nothing.
    std::optional<std::string> OrderProblem(const FrameRecord& frame) const;
    void CountMalformed(std::uint64_t offset, const std::string& why);
    // True when a whole chunk with a valid checksum starts at `offset`, or the file ends there.
    bool ChunkSoundAt(std::uint64_t offset) const;
    void ReadHeadersUpTo(std::uint64_t end);
    void Scan();

    std::filesystem::path filePath;
    Detail::FileDescriptor file;
    StreamHeader streamHeader;
    std::optional<GroundTruthHeader> truthHeader;
    std::uint64_t fileSize = 0;
    std::uint64_t firstChunkOffset = 0;  // just after the header chunk
    std::vector<IndexEntry> entries;
    bool wasRecovered = false;
    std::string reason;
    std::size_t malformed = 0;
    std::string firstMalformedReason;
};

}  // namespace Tessel::AR::Tfs
