#include "base/AtomicFile.h"

#include "base/StaleTemporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include <fmt/format.h>

namespace Tessel::Engine {

namespace {

std::string DescribeError(const std::string& operation, const std::filesystem::path& path, int errorNumber) {
    return fmt::format("{} '{}' failed: {}", operation, path.string(), std::strerror(errorNumber));
}

// Closes a descriptor on every path out of a scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd; }
    int Close() {
        int result = 0;
        if (fd >= 0) result = ::close(fd);
        fd = -1;
        return result;
    }

private:
    int fd;
};

std::string UniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return fmt::format("{}.{}.{:x}", ::getpid(), counter.fetch_add(1), generator() & 0xffffffffu);
}

// Opens a new temporary file beside `target` (O_EXCL, so an existing file is never reused).
int OpenTemporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = target.parent_path() / fmt::format(".{}.tmp-{}", target.filename().string(), UniqueSuffix());
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// ".<name>.tmp-<pid>.<count>.<hex>", as OpenTemporary names them.
bool IsWriteTemporary(std::string_view name) {
    return name.size() > 1 && name.front() == '.' && name.find(".tmp-") != std::string_view::npos;
}

void SyncFolder(const std::filesystem::path& folder) {
    // Makes the rename itself durable; a failure here does not undo the completed replacement.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileError::FileError(const std::string& operation, const std::filesystem::path& path, int errorNumber)
    : std::runtime_error(DescribeError(operation, path, errorNumber)), filePath(path), error(errorNumber) {}

FileError::FileError(const std::string& message, const std::filesystem::path& path, int errorNumber, bool)
    : std::runtime_error(message), filePath(path), error(errorNumber) {}

FileError FileError::Refused(const std::filesystem::path& path, const std::string& reason, int errorNumber) {
    return FileError(reason, path, errorNumber, true);
}

std::optional<std::string> NotAWritableTarget(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return std::nullopt;
    return fmt::format(
        "write '{}' refused: it is {}, not a regular file, and is left as it is; name a new file or a "
        "regular one",
        path.string(), FileKindName(status.st_mode));
}

namespace {

enum class Publish { Replace, CreateOnly };

// Writes `bytes` to a temporary beside `path` and publishes it there: by a rename over what is there,
// or by a link that fails when the name is taken (false then, nothing written).
bool WriteThroughTemporary(const std::filesystem::path& path, std::span<const std::byte> bytes, Publish publish) {
    if (path.empty() || !path.has_filename()) throw FileError("write", path, EINVAL);
    if (const std::optional<std::string> refusal = NotAWritableTarget(path)) {
        throw FileError::Refused(path, *refusal, EEXIST);
    }
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) throw FileError("create folder", folder, error.value());
    }
    // What a killed write left here goes at the first write of this process to the folder.
    SweepStaleTemporaries(folder, "atomic write", IsWriteTemporary);
    std::filesystem::path temporary;
    FileDescriptor file(OpenTemporary(path, temporary));
    if (file.get() < 0) throw FileError("create temporary file for", path, errno);
    HoldTemporary(file.get());

    auto fail = [&](const char* operation, int errorNumber) {
        file.Close();
        ::unlink(temporary.c_str());
        throw FileError(operation, path, errorNumber);
    };

    const auto* data = reinterpret_cast<const char*>(bytes.data());
    std::size_t remaining = bytes.size();
    while (remaining > 0) {
        const ssize_t written = ::write(file.get(), data, remaining);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("write", errno);
        }
        data += written;
        remaining -= static_cast<std::size_t>(written);
    }
    if (::fsync(file.get()) != 0) fail("flush", errno);
    if (file.Close() != 0) fail("close", errno);
    // Again just before the rename: the target may have been made while the bytes were written.
    if (const std::optional<std::string> refusal = NotAWritableTarget(path)) {
        ::unlink(temporary.c_str());
        throw FileError::Refused(path, *refusal, EEXIST);
    }
    if (publish == Publish::CreateOnly) {
        const int linked = ::link(temporary.c_str(), path.c_str());
        const int errorNumber = errno;
        ::unlink(temporary.c_str());
        if (linked != 0 && errorNumber == EEXIST) return false;
        if (linked != 0) throw FileError("create", path, errorNumber);
    } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int errorNumber = errno;
        ::unlink(temporary.c_str());
        throw FileError("replace", path, errorNumber);
    }
    SyncFolder(folder);
    return true;
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes) {
    WriteThroughTemporary(path, bytes, Publish::Replace);
}

bool CreateFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    return WriteThroughTemporary(path, std::as_bytes(std::span(bytes.data(), bytes.size())), Publish::CreateOnly);
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    WriteFileAtomically(path, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    WriteFileAtomically(path, std::as_bytes(bytes));
}

std::string_view FileKindName(unsigned mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string* reason, std::uint64_t limitBytes) {
    auto failed = [&](std::string text) -> std::optional<std::string> {
        if (reason) *reason = std::move(text);
        return std::nullopt;
    };
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below like any non-file.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return failed(DescribeError("open", path, errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return failed(DescribeError("inspect", path, errno));
    if (!S_ISREG(status.st_mode)) {
        return failed(
            fmt::format("read '{}' failed: it is {}, not a regular file", path.string(), FileKindName(status.st_mode)));
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (limitBytes > 0 && size > limitBytes) {
        return failed(fmt::format("read '{}' failed: {} bytes is more than the limit of {} bytes", path.string(), size,
                                  limitBytes));
    }

    std::string content;
    content.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return failed(DescribeError("read", path, errno));
        }
        if (count == 0) break;
        content.append(buffer, static_cast<std::size_t>(count));
        // A file that grows while it is read is held to the same limit.
        if (limitBytes > 0 && content.size() > limitBytes) {
            return failed(
                fmt::format("read '{}' failed: it grew past the limit of {} bytes", path.string(), limitBytes));
        }
    }
    return content;
}

}  // namespace Tessel::Engine
