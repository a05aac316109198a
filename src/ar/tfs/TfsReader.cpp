#include "ar/tfs/TfsReader.h"

#include "base/AtomicFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>

namespace Tessel::AR::Tfs {

namespace {

// Drops the 8 header bytes in front and the rest of ChunkOverhead behind. For a payload of 100
// bytes the chunk holds ChunkOverhead + 100 and the span covers bytes 8 to 107. The span borrows
// from the vector, so it must not outlive it; a chunk shorter than ChunkOverhead would make the
// subtraction wrap, and ReadChunk returns none.
std::span<const std::uint8_t> PayloadOf(const std::vector<std::uint8_t>& chunk) {
    return std::span(chunk).subspan(8, chunk.size() - ChunkOverhead);
}

}  // namespace

TfsReader::TfsReader(const std::filesystem::path& path) : filePath(path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below like any non-file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw TfsIoError("open", path, errno);
    file = Detail::FileDescriptor(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw TfsIoError("inspect", path, errno);
    if (!S_ISREG(status.st_mode)) {
        throw TfsFormatError(
            fmt::format("'{}' is {}, not a regular file", path.string(), Engine::FileKindName(status.st_mode)));
    }
    // Taken once, at opening. Later bounds checks use this value, so bytes appended afterwards are
    // not seen.
    fileSize = static_cast<std::uint64_t>(status.st_size);

    std::array<std::uint8_t, Signature.size()> signature{};
    if (!Detail::ReadAt(fd, 0, signature, path) || signature != Signature) {
        throw TfsFormatError(fmt::format("'{}' is not a frame-stream file (no .tfs signature)", path.string()));
    }
    std::vector<std::uint8_t> head;
    try {
        head = ReadChunk(Signature.size(), HeadChunk);
    } catch (const TfsFormatError& e) {
        // Wrapped again to add the path, because the messages of ReadChunk name only the offset.
        throw TfsFormatError(fmt::format("'{}' has no valid stream header: {}", path.string(), e.what()));
    }
    streamHeader = DecodeHeader(PayloadOf(head));
    // head is the whole chunk with its overhead, not just the payload.
    firstChunkOffset = Signature.size() + head.size();

    if (!TryReadIndex()) {
        wasRecovered = true;
        Scan();
    }
}

std::vector<std::uint8_t> TfsReader::ReadChunk(std::uint64_t offset, const ChunkType& expected) const {
    std::array<std::uint8_t, 8> headerBytes{};
    if (!Detail::ReadAt(file.get(), offset, headerBytes, filePath)) {
        throw TfsFormatError(fmt::format("chunk at offset {} is cut short", offset));
    }
    const ChunkHeader header = DecodeChunkHeader(headerBytes);
    if (header.type != expected) {
        throw TfsFormatError(fmt::format("expected a '{}' chunk at offset {}, found '{}'", ToString(expected), offset,
                                         ToString(header.type)));
    }
    // Checked before the buffer is allocated, so a damaged length cannot ask for more memory than
    // the file has bytes. The min keeps the subtraction from wrapping when the offset lies past
    // the end: with a file of 1000 bytes and offset 1200 the right side is 0.
    if (ChunkOverhead + std::uint64_t{header.payloadSize} > fileSize - std::min(offset, fileSize)) {
        throw TfsFormatError(fmt::format("'{}' chunk at offset {} is cut short", ToString(expected), offset));
    }
    std::vector<std::uint8_t> chunk(ChunkOverhead + header.payloadSize);
    // Reads from the first byte again, header included, because the checksum test and PayloadOf
    // both take the whole chunk.
    if (!Detail::ReadAt(file.get(), offset, chunk, filePath)) {
        throw TfsFormatError(fmt::format("'{}' chunk at offset {} is cut short", ToString(expected), offset));
    }
    if (!ChunkChecksumValid(chunk)) {
        throw TfsFormatError(fmt::format("'{}' chunk at offset {} fails its checksum", ToString(expected), offset));
    }
    return chunk;
}

bool TfsReader::TryReadIndex() {
    if (fileSize < firstChunkOffset + TailChunkSize) {
        reason = "the file ends before its index";
        return false;
    }
    try {
        const std::uint64_t tailOffset = fileSize - TailChunkSize;
        const Tail tail = DecodeTail(PayloadOf(ReadChunk(tailOffset, TailChunk)));
        if (tail.indexOffset < firstChunkOffset || tail.indexOffset >= tailOffset) {
            reason = "the tail points outside the file";
            return false;
        }
        const auto indexChunk = ReadChunk(tail.indexOffset, IndexChunk);
        if (tail.indexOffset + indexChunk.size() != tailOffset) {
            reason = "the index does not end where the tail begins";
            return false;
        }
        std::vector<IndexEntry> read = DecodeIndex(PayloadOf(indexChunk));
        if (read.size() != tail.frameCount) {
            reason = "the index and the tail disagree on the frame count";
            return false;
        }
        std::uint64_t previousOffset = 0;
        for (std::size_t i = 0; i < read.size(); ++i) {
            const IndexEntry& entry = read[i];
            const bool ordered =
                i == 0 || (entry.frameOffset > previousOffset && entry.timestamp > read[i - 1].timestamp &&
                           entry.timestamp - read.front().timestamp <= MaxStreamSeconds);
            const bool inside = entry.frameOffset >= firstChunkOffset && entry.frameOffset < tail.indexOffset &&
                                (entry.groundTruthOffset == 0 || (entry.groundTruthOffset > entry.frameOffset &&
                                                                  entry.groundTruthOffset < tail.indexOffset));
            if (!ordered || !inside) {
                reason = fmt::format("index entry {} is out of order, outside the file or too late", i);
                return false;
            }
            previousOffset = entry.frameOffset;
        }
        entries = std::move(read);
        ReadHeadersUpTo(entries.empty() ? tail.indexOffset : entries.front().frameOffset);
        CheckIndexedFrames();
        return true;
    } catch (const TfsFormatError& e) {
        reason = fmt::format("no valid index: {}", e.what());
        entries.clear();
        return false;
    }
}

bool TfsReader::ChunkSoundAt(std::uint64_t offset) const {
    if (offset == fileSize) return true;
    std::array<std::uint8_t, 8> headerBytes{};
    if (fileSize - std::min(offset, fileSize) < ChunkOverhead ||
        !Detail::ReadAt(file.get(), offset, headerBytes, filePath)) {
        return false;
    }
    try {
        ReadChunk(offset, DecodeChunkHeader(headerBytes).type);
        return true;
    } catch (const TfsFormatError&) {
        return false;
    }
}

FrameRecord TfsReader::DecodeFrameAt(std::uint64_t offset) const {
    return DecodeFrame(PayloadOf(ReadChunk(offset, FrameChunk)));
}

std::optional<std::string> TfsReader::OrderProblem(const FrameRecord& frame) const {
    if (entries.empty()) return std::nullopt;
    if (!(frame.timestamp > entries.back().timestamp)) {
        return fmt::format("its timestamp {} is not later than the frame before it ({})", frame.timestamp,
                           entries.back().timestamp);
    }
    if (frame.timestamp - entries.front().timestamp > MaxStreamSeconds) {
        return fmt::format("its timestamp {} is more than {} s after the first frame's", frame.timestamp,
                           MaxStreamSeconds);
    }
    return std::nullopt;
}

void TfsReader::CountMalformed(std::uint64_t offset, const std::string& why) {
    if (malformed++ == 0) firstMalformedReason = fmt::format("frame chunk at offset {}: {}", offset, why);
}

void TfsReader::CheckIndexedFrames() {
    std::vector<IndexEntry> listed = std::move(entries);
    entries.clear();
    for (IndexEntry entry : listed) {
        std::optional<std::string> problem;
        try {
            const FrameRecord frame = DecodeFrameAt(entry.frameOffset);
            if (frame.timestamp != entry.timestamp) {
                problem = fmt::format("its timestamp {} is not the index's {}", frame.timestamp, entry.timestamp);
            } else {
                problem = OrderProblem(frame);
            }
        } catch (const TfsFormatError& e) {
            problem = e.what();
        }
        if (problem) {
            CountMalformed(entry.frameOffset, *problem);
            continue;
        }
        if (entry.groundTruthOffset != 0) {
            try {
                DecodeGroundTruth(PayloadOf(ReadChunk(entry.groundTruthOffset, GroundTruthChunk)));
            } catch (const TfsFormatError&) {
                entry.groundTruthOffset = 0;  // the frame plays without its ground truth
            }
        }
        entries.push_back(entry);
    }
}

// Hops from chunk header to chunk header and reads only a ground truth header chunk in full, so
// opening an indexed file stays cheap. A header that cannot be read ends the search quietly.
void TfsReader::ReadHeadersUpTo(std::uint64_t end) {
    std::uint64_t offset = firstChunkOffset;
    while (offset + 8 <= end) {
        std::array<std::uint8_t, 8> headerBytes{};
        if (!Detail::ReadAt(file.get(), offset, headerBytes, filePath)) return;
        const ChunkHeader header = DecodeChunkHeader(headerBytes);
        if (header.type == GroundTruthHeaderChunk) {
            truthHeader = DecodeGroundTruthHeader(PayloadOf(ReadChunk(offset, GroundTruthHeaderChunk)));
        }
        offset += ChunkOverhead + header.payloadSize;
    }
}

void TfsReader::Scan() {
    std::uint64_t offset = firstChunkOffset;
    std::string stop = "the file ends after its last whole frame";
    // A whole frame chunk (its checksum holds) whose values are malformed or out of order is left out,
    // with its ground truth, and the scan goes on: the frames after it are sound.
    bool lastFrameSkipped = false;
    while (offset < fileSize) {
        std::array<std::uint8_t, 8> headerBytes{};
        if (fileSize - offset < ChunkOverhead || !Detail::ReadAt(file.get(), offset, headerBytes, filePath)) {
            stop = fmt::format("a chunk at offset {} is cut short", offset);
            break;
        }
        ChunkHeader header;
        try {
            header = DecodeChunkHeader(headerBytes);
        } catch (const TfsFormatError& e) {
            stop = fmt::format("damaged chunk at offset {}: {}", offset, e.what());
            break;
        }
        const std::uint64_t chunkSize = ChunkOverhead + header.payloadSize;
        if (chunkSize > fileSize - offset) {
            stop = fmt::format("the '{}' chunk at offset {} is cut short", ToString(header.type), offset);
            break;
        }
        if (header.type == IndexChunk || header.type == TailChunk) {
            stop = fmt::format("a damaged index at offset {}", offset);
            break;
        }
        try {
            std::vector<std::uint8_t> chunk;
            try {
                chunk = ReadChunk(offset, header.type);
            } catch (const TfsFormatError& e) {
                // A frame that fails its checksum is one bad frame when its length is proven right: a
                // whole, sound chunk (or the end of the file) follows where it says it ends.
                if (header.type != FrameChunk || !ChunkSoundAt(offset + chunkSize)) throw;
                CountMalformed(offset, e.what());
                lastFrameSkipped = true;
                offset += chunkSize;
                continue;
            }
            if (header.type == FrameChunk) {
                std::optional<std::string> problem;
                FrameRecord frame;
                try {
                    frame = DecodeFrame(PayloadOf(chunk));
                    problem = OrderProblem(frame);
                } catch (const TfsFormatError& e) {
                    problem = e.what();
                }
                lastFrameSkipped = problem.has_value();
                if (problem) {
                    CountMalformed(offset, *problem);
                } else {
                    entries.push_back({frame.timestamp, offset, 0});
                }
            } else if (header.type == GroundTruthChunk) {
                DecodeGroundTruth(PayloadOf(chunk));
                if (!lastFrameSkipped && !entries.empty() && entries.back().groundTruthOffset == 0) {
                    entries.back().groundTruthOffset = offset;
                }
            } else if (header.type == GroundTruthHeaderChunk && entries.empty()) {
                truthHeader = DecodeGroundTruthHeader(PayloadOf(chunk));
            }
        } catch (const TfsFormatError& e) {
            stop = fmt::format("damaged chunk at offset {}: {}", offset, e.what());
            break;
        }
        offset += chunkSize;
    }
    reason = fmt::format("{}; kept {} whole frames, then {}", reason, entries.size(), stop);
    if (malformed > 0)
        reason += fmt::format("; left out {} malformed frames (the first: {})", malformed, firstMalformedReason);
}

bool TfsReader::hasGroundTruth() const {
    return std::any_of(entries.begin(), entries.end(), [](const IndexEntry& e) { return e.groundTruthOffset != 0; });
}

double TfsReader::startTimestamp() const { return entries.empty() ? 0.0 : entries.front().timestamp; }

double TfsReader::duration() const {
    return entries.size() < 2 ? 0.0 : entries.back().timestamp - entries.front().timestamp;
}

FrameRecord TfsReader::ReadFrame(std::size_t frame) const {
    if (frame >= entries.size()) {
        throw std::out_of_range(fmt::format("frame {} of a stream of {} frames", frame, entries.size()));
    }
    FrameRecord record = DecodeFrameAt(entries[frame].frameOffset);
    if (record.timestamp != entries[frame].timestamp) {
        throw TfsFormatError(fmt::format("frame {} changed since the stream was opened: its timestamp is {}, not {}",
                                         frame, record.timestamp, entries[frame].timestamp));
    }
    return record;
}

std::optional<GroundTruthRecord> TfsReader::ReadGroundTruth(std::size_t frame) const {
    // A frame number out of range gives nullopt here, where ReadFrame throws.
    if (frame >= entries.size() || entries[frame].groundTruthOffset == 0) return std::nullopt;
    return DecodeGroundTruth(PayloadOf(ReadChunk(entries[frame].groundTruthOffset, GroundTruthChunk)));
}

// Finds the first entry later than the target and steps back one. With frames at 10.0, 10.5 and
// 11.0, 0.7 s gives target 10.7, the search stops at entry 2 and the result is 1; exactly 0.5 s
// also gives 1. Past the end the search returns end(), hence the last frame, and so does a NaN,
// which compares false with each entry.
std::size_t TfsReader::FrameAtTime(double secondsFromStart) const {
    if (entries.empty()) throw std::out_of_range("a stream without frames has no frame at any time");
    const double target = startTimestamp() + secondsFromStart;
    const auto after = std::upper_bound(entries.begin(), entries.end(), target,
                                        [](double time, const IndexEntry& entry) { return time < entry.timestamp; });
    // Stepping back from the first entry would wrap the unsigned result.
    if (after == entries.begin()) return 0;
    return static_cast<std::size_t>(after - entries.begin()) - 1;
}

}  // namespace Tessel::AR::Tfs
