// TvaFile: reads an annotation document from a file and decodes it (TvaDecoder). The file must be a
// regular file no larger than `limitBytes` (a folder, a FIFO or a device is refused without blocking),
// and every failure is one TvaError: "Cannot read <file>: <why>" when the file cannot be read, and the
// decoder's own documented text when it is not a document. Stateless and thread-safe.
#pragma once

#include "base/AtomicFile.h"
#include "validation/tva/ITva.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace Tessel::Vela::Tva {

std::unique_ptr<ITva> LoadTvaFile(const std::filesystem::path& path,
                                  std::uint64_t limitBytes = Engine::DefaultReadLimitBytes);

}  // namespace Tessel::Vela::Tva
