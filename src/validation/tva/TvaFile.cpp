/*
 * Reads a whole file into memory, drops a leading byte order mark and passes the text to the
 * decoder.
 */
#include "validation/tva/TvaFile.h"

#include "validation/tva/TvaDecoder.h"
#include "validation/tva/TvaError.h"

#include <string>

namespace Tessel::Vela::Tva {

std::unique_ptr<ITva> LoadTvaFile(const std::filesystem::path& path, std::uint64_t limitBytes) {
    std::string reason;
    const std::optional<std::string> text = Engine::ReadFile(path, &reason, limitBytes);
    if (!text) throw TvaError("Cannot read " + path.string() + ": " + reason);
    // A view into text, so dropping the mark below copies nothing.
    std::string_view document(*text);
    if (document.starts_with("\xEF\xBB\xBF")) document.remove_prefix(3);
    return TvaDecoder::Decode(document);
}

}  // namespace Tessel::Vela::Tva
