// Atomic file writes for vela-localcloud: the text goes to a temporary file in the same folder, is
// flushed to disk and then renamed over the target, so a reader sees the old or the new file, never
// a part. Free functions; safe to call from any thread (each call uses its own temporary file).
#pragma once

#include <filesystem>
#include <string_view>

namespace Tessel::Vela::LocalCloud {

// Throws std::system_error on failure; the target is then unchanged. A target that is not a regular
// file (a device, a FIFO, a folder) is refused. `mode` is the permission of
// the new file (0600 for keys).
void WriteFileAtomically(const std::filesystem::path& target, std::string_view content, unsigned mode = 0644);

// Reads the whole file; throws std::runtime_error naming the file when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace Tessel::Vela::LocalCloud
