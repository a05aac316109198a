// Whole-file reads and atomic whole-file writes. A write goes to a fresh temporary file in the target's
// own folder, is flushed to disk and then renamed over the target, so a reader sees either the old
// content or the new one, never a torn file, and a failed write leaves the old file untouched and no
// temporary file behind. Failures of a write are thrown as FileError (the caller decides whether to
// report or swallow them); a read returns an empty optional. A temporary left by a write that was
// killed is removed at the first write of a later process to that folder (base/StaleTemporaries.h).
// Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Tessel::Engine {

// A file operation failed; what() names the operation, the path and the system's reason.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& operation, const std::filesystem::path& path, int errorNumber);
    // A write refused before anything was written; `reason` says why (what() names the path too).
    static FileError Refused(const std::filesystem::path& path, const std::string& reason, int errorNumber);
    const std::filesystem::path& path() const { return filePath; }
    int errorNumber() const { return error; }

private:
    FileError(const std::string& message, const std::filesystem::path& path, int errorNumber, bool);
    std::filesystem::path filePath;
    int error;
};

// Replaces (or creates) the file at `path` with `bytes`; creates missing parent folders. A target that
// exists and is not a regular file (a device such as /dev/null, a FIFO, a folder, a socket; a link is
// followed) is refused before anything is written: a writer never turns what is not its file into one.
// Throws FileError; on failure the previous content of `path` is kept.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes);
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Creates the file at `path` with `bytes` only when no file has that name: false (and nothing
// written) when one has, even when another process creates it at the same moment. The file appears
// whole or not at all, as with WriteFileAtomically. Throws FileError for other failures.
bool CreateFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Largest file ReadFile reads unless told otherwise: records, sidecars, settings and documents are
// far smaller, so anything above it is refused instead of being read whole into memory.
inline constexpr std::uint64_t DefaultReadLimitBytes = 256ull * 1024 * 1024;

// The whole content of a regular file, or empty when it is missing or unreadable. Anything else — a
// folder, a FIFO, a device, a socket — is refused without blocking, and so is a file larger than
// `limitBytes` (0: no limit). When `reason` is given it receives why the read failed.
std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string* reason = nullptr,
                                    std::uint64_t limitBytes = DefaultReadLimitBytes);

// Why `path` must not be replaced by a writer — it exists and is not a regular file — or nothing when
// it is missing or a regular file. The reason names the path, what it is and what to do instead.
std::optional<std::string> NotAWritableTarget(const std::filesystem::path& path);

// What the file at `mode` (st_mode) is, in words: "a folder", "a FIFO", "a device", ...
std::string_view FileKindName(unsigned mode);

}  // namespace Tessel::Engine
