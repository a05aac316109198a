#include "ar/tfs/TfsWriter.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/StaleTemporaries.h"

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// Takes the lock file beside `target` for this writer; throws TfsIoError (EBUSY) when another writer
// holds it. The file a finished writer removes may be the one a waiting writer opened: the lock counts
// only when the name still leads to the locked file.
Detail::FileDescriptor ClaimTarget(const std::filesystem::path& target, const std::filesystem::path& lockPath) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        Detail::FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (!lock) throw TfsIoError("create the writer's lock for", target, errno);
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                throw TfsIoError("write (another writer is writing it; wait for it to end or choose another name)",
                                 target, EBUSY);
            }
            throw TfsIoError("lock", lockPath, errno);
        }
        struct stat held {
        }, named{};
        if (::fstat(lock.get(), &held) == 0 && ::stat(lockPath.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            return lock;
        }
    }
    throw TfsIoError("lock", lockPath, EAGAIN);
}

}  // namespace

TfsWriter::TfsWriter(const std::filesystem::path& path, const StreamHeader& header, Publish publish) : target(path) {
    if (const std::optional<std::string> refusal = Engine::NotAWritableTarget(path)) {
        throw TfsIoError(*refusal, EEXIST);
    }
    std::error_code error;
    if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), error);
    if (error) throw TfsIoError("create folder for", path, error.value());
    lockPath = path.parent_path() / fmt::format(".{}.lock", path.filename().string());
    lock = ClaimTarget(path, lockPath);

    // A recording that replaced another and was killed before its rename left a temporary behind.
    Engine::SweepStaleTemporaries(path.parent_path(), "recording", IsRecordingTemporary);
    const bool inPlace = publish == Publish::AsWritten && !std::filesystem::exists(path, error);
    writingPath = inPlace ? path : TemporaryPathBeside(path);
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
    if (failed) throw TfsIoError("write after a failed write to", target, EIO);
    try {
        Detail::WriteAll(file.get(), parts, writingPath);
    } catch (const TfsIoError&) {
        // The chunk may be torn: no index may ever mark this stream finished.
        failed = true;
        throw;
    }
    for (auto part : parts) offset += part.size();
}

void TfsWriter::Abandon() {
    closed = true;
    file.Close();
    if (writingPath != target) ::unlink(writingPath.c_str());
    ::unlink(lockPath.c_str());
    lock.Close();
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
    if (failed) {
        // A stream written in place keeps the frames before the failure; it reads back as recovered.
        Abandon();
        throw TfsIoError("finish (an earlier write failed)", target, EIO);
    }
    const std::uint64_t framesEnd = offset;
    const auto index = EncodeIndex(entries);
    const auto tail = EncodeTail({offset, frameCount()});
    const std::span<const std::uint8_t> parts[] = {index, tail};
    try {
        Write(parts);
        if (::fdatasync(file.get()) != 0) throw TfsIoError("flush", writingPath, errno);
        if (const int error = file.Close(); error != 0) throw TfsIoError("close", writingPath, error);
        if (writingPath != target) {
            if (const std::optional<std::string> refusal = Engine::NotAWritableTarget(target)) {
                throw TfsIoError(*refusal, EEXIST);
            }
            std::error_code error;
            std::filesystem::rename(writingPath, target, error);
            if (error) throw TfsIoError("replace", target, error.value());
        }
    } catch (const TfsIoError&) {
        // Cut the index off a stream written in place, so that it is never read as finished.
        if (writingPath == target) static_cast<void>(::truncate(target.c_str(), static_cast<off_t>(framesEnd)));
        Abandon();
        throw;
    }
    closed = true;
    ::unlink(lockPath.c_str());
    lock.Close();
}

}  // namespace Tessel::AR::Tfs
