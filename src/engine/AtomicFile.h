// Whole-file reads and atomic whole-file writes. A write goes to a fresh temporary file in the target's
// own folder, is flushed to disk and then renamed over the target, so a reader sees either the old
// content or the new one, never a torn file, and a failed write leaves the old file untouched and no
// temporary file behind. Failures of a write are thrown as FileError (the caller decides whether to
// report or swallow them); a read returns an empty optional. Thread-safe: no shared state.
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
    const std::filesystem::path& path() const { return filePath; }
    int errorNumber() const { return error; }

private:
    std::filesystem::path filePath;
    int error;
};

// Replaces (or creates) the file at `path` with `bytes`; creates missing parent folders.
// Throws FileError; on failure the previous content of `path` is kept.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes);
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The whole content of a regular file, or empty when it is missing or unreadable. When `reason` is
// given it receives why the read failed.
std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string* reason = nullptr);

}  // namespace Tessel::Engine
