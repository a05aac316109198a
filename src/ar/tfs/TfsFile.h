// Small POSIX file helpers of the frame-stream reader and writer: whole writes, positioned reads and
// the error type for operating-system failures. Internal to the frame-stream code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

namespace Tessel::AR::Tfs {

// The operating system refused a file operation; what() names the operation, the file and the reason.
class TfsIoError : public std::runtime_error {
public:
    TfsIoError(const std::string& operation, const std::filesystem::path& path, int errorNumber);
    // A refusal that `message` explains in full.
    TfsIoError(const std::string& message, int errorNumber) : std::runtime_error(message), error(errorNumber) {}
    int errorNumber() const { return error; }

private:
    int error;
};

namespace Detail {

// Owns a file descriptor; closes it on destruction.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }
    // Closes now; returns the error number of close, 0 on success.
    int Close();

private:
    int fd = -1;
};

// Writes all of the parts in order (retrying short writes). Throws TfsIoError.
void WriteAll(int fd, std::span<const std::span<const std::uint8_t>> parts, const std::filesystem::path& path);
// Reads exactly size bytes at offset; false when the file ends first. Throws TfsIoError on a read error.
bool ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out, const std::filesystem::path& path);

}  // namespace Detail
}  // namespace Tessel::AR::Tfs
