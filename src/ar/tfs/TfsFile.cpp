/*
 * Wraps the POSIX calls so that callers see whole transfers or an exception. Both transfer loops
 * retry calls interrupted by a signal and carry on after partial ones.
 */
#include "ar/tfs/TfsFile.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/uio.h>
#include <unistd.h>

namespace Tessel::AR::Tfs {

TfsIoError::TfsIoError(const std::string& operation, const std::filesystem::path& path, int errorNumber)
    : std::runtime_error(fmt::format("{} '{}': {}", operation, path.string(), std::strerror(errorNumber))),
      error(errorNumber) {}

namespace Detail {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test, self-assignment would close the descriptor and lose it.
    if (this != &other) {
        Close();
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

FileDescriptor::~FileDescriptor() { Close(); }

int FileDescriptor::Close() {
    if (fd < 0) return 0;
    const int result = ::close(fd);
    // Cleared even when close fails, so a later Close or the destructor cannot close a number the
    // system has since reused.
    fd = -1;
    return result == 0 ? 0 : errno;
}

void WriteAll(int fd, std::span<const std::span<const std::uint8_t>> parts, const std::filesystem::path& path) {
    std::vector<iovec> vectors;
    vectors.reserve(parts.size());
    for (auto part : parts) {
        // The cast is needed because iovec has no const form; writev only reads the bytes.
        if (!part.empty()) vectors.push_back({const_cast<std::uint8_t*>(part.data()), part.size()});
    }
    std::size_t first = 0;
    while (first < vectors.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
        const ssize_t written = ::writev(fd, vectors.data() + first, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw TfsIoError("write", path, errno);
        }
        auto left = static_cast<std::size_t>(written);
        // Skips the parts written completely. With parts of 10, 100 and 4 bytes and 50 written,
        // the first is passed and the second resumes at byte 40 with 60 to go.
        while (first < vectors.size() && left >= vectors[first].iov_len) {
            left -= vectors[first].iov_len;
            ++first;
        }
        if (left > 0) {
            vectors[first].iov_base = static_cast<std::uint8_t*>(vectors[first].iov_base) + left;
            vectors[first].iov_len -= left;
        }
    }
}

bool ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw TfsIoError("read", path, errno);
        }
        // Zero means end of file; the start of out may already be filled.
        if (got == 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace Detail
}  // namespace Tessel::AR::Tfs
