/*
 * Appends chunks to a file and remembers the time and offset of each accepted frame, from which
 * Close makes the index and the tail. Appends go through Write, which advances offset, so an
 * offset noted just before a Write is where that chunk starts. The order is signature and header,
 * an optional ground truth header, frames each followed by its ground truth, then Close.
 */
#include "ar/tfs/TfsWriter.h"

#include "engine/Log.h"
#include "engine/StaleTemporaries.h"

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace Tessel::AR::Tfs {

namespace {

// Staying in the target's folder keeps the final rename within one file system. "walk.tfs" becomes
// something like ".walk.tfs.0000beef.recording".
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target) {
    std::random_device random;
    return target.parent_path() / fmt::format(".{}.{:08x}.recording", target.filename().string(), random());
}

// ".<name>.<8 hex digits>.recording", as TemporaryPathBeside names them.
bool IsRecordingTemporary(std::string_view name) {
    return name.size() > 1 && name.front() == '.' && name.ends_with(".recording");
}

}  // namespace

TfsWriter::TfsWriter(const std::filesystem::path& path, const StreamHeader& header) : target(path) {
    std::error_code error;
    if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), error);
    if (error) throw TfsIoError("create folder for", path, error.value());

    // A recording that replaced another and was killed before its rename left a temporary behind.
    Engine::SweepStaleTemporaries(path.parent_path(), "recording", IsRecordingTemporary);
    writingPath = std::filesystem::exists(path, error) ? TemporaryPathBeside(path) : path;
    // O_EXCL makes the open fail if a file of that name has appeared since the exists check,
    // instead of writing into it.
    const int fd = ::open(writingPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw TfsIoError("create", writingPath, errno);
    file = Detail::FileDescriptor(fd);
    if (writingPath != target) Engine::HoldTemporary(fd);

    const std::span<const std::uint8_t> signature(Signature);
    const auto headerChunk = EncodeHeader(header);
    const std::span<const std::uint8_t> parts[] = {signature, headerChunk};
    Write(parts);
}

TfsWriter::~TfsWriter() {
    try {
        Close();
    } catch (const std::exception& e) {
        Engine::Log::Error("frame stream '{}' could not be closed: {}", target.string(), e.what());
    }
}

void TfsWriter::Write(std::span<const std::span<const std::uint8_t>> parts) {
    if (closed) throw TfsIoError("write to closed", target, EBADF);
    Detail::WriteAll(file.get(), parts, writingPath);
    for (auto part : parts) offset += part.size();
}

void TfsWriter::WriteGroundTruthHeader(const GroundTruthHeader& header) {
    const auto chunk = EncodeGroundTruthHeader(header);
    const std::span<const std::uint8_t> parts[] = {chunk};
    Write(parts);
}

bool TfsWriter::WriteFrame(FrameRecord frame) {
    if (const std::optional<std::string> problem = FrameValueProblem(frame)) {
        // Once per stream: a camera that gives one such frame usually gives nothing else.
        if (refusedFrames++ == 0) {
            Engine::Log::Warning("frame stream '{}': frames are left out: the first one's {}", target.string(),
                                 *problem);
        }
        return false;
    }
    // Equal times are refused too: the reader wants strictly rising times and would reject the
    // whole index over one such pair.
    if (!entries.empty() && !(frame.timestamp > entries.back().timestamp)) return false;
    if (!entries.empty() && frame.timestamp - entries.front().timestamp > MaxStreamSeconds) {
        // The counter is shared with the check above, so a stream logs one warning for both kinds
        // together.
        if (refusedFrames++ == 0) {
            Engine::Log::Warning("frame stream '{}': frames more than {} s after the first are left out",
                                 target.string(), MaxStreamSeconds);
        }
        return false;
    }
    frame.frameIndex = frameCount();
    const FrameChunkParts chunk = EncodeFrame(frame);
    const std::uint64_t chunkOffset = offset;
    std::span<const std::uint8_t> image;
    if (frame.imageBytes) image = *frame.imageBytes;
    // The image goes out from the frame's own buffer between prefix and suffix; without an image
    // the middle span is empty.
    const std::span<const std::uint8_t> parts[] = {chunk.prefix, image, chunk.suffix};
    Write(parts);
    // Added only after Write has returned, so a failed write leaves no index entry behind.
    entries.push_back({frame.timestamp, chunkOffset, 0});
    return true;
}

// Belongs to the last accepted frame, so call it only after WriteFrame returned true. Before the
// first frame it does nothing.
void TfsWriter::WriteGroundTruth(GroundTruthRecord record) {
    if (entries.empty()) return;
    record.frameIndex = frameCount() - 1;
    const auto chunk = EncodeGroundTruth(record);
    const std::uint64_t chunkOffset = offset;
    const std::span<const std::uint8_t> parts[] = {chunk};
    Write(parts);
    entries.back().groundTruthOffset = chunkOffset;
}

void TfsWriter::Close() {
    if (closed) return;
    const auto index = EncodeIndex(entries);
    // offset is still the start of the index, as nothing of it is written yet. After 5000 bytes
    // and 3 frames the tail holds 5000 and 3.
    const auto tail = EncodeTail({offset, frameCount()});
    const std::span<const std::uint8_t> parts[] = {index, tail};
    Write(parts);
    // Set before the steps that may still throw, so that the destructor does not write a second
    // index and tail.
    closed = true;
    // The data must be on disk before the rename, or a power loss could leave the old recording
    // replaced by an incomplete one.
    if (::fdatasync(file.get()) != 0) throw TfsIoError("flush", writingPath, errno);
    if (const int error = file.Close(); error != 0) throw TfsIoError("close", writingPath, error);
    if (writingPath != target) {
        std::error_code error;
        std::filesystem::rename(writingPath, target, error);
        if (error) throw TfsIoError("replace", target, error.value());
    }
}

}  // namespace Tessel::AR::Tfs
