#include "base/TerminalText.h"

#include <fmt/format.h>

namespace Tessel::Engine {

std::string ForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n' || byte == '\t' || (byte >= 0x20 && byte != 0x7f && byte != 0xc2)) {
            out.push_back(text[i]);
        } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // A C1 control, U+0080 to U+009F, in UTF-8.
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[++i]));
        } else if (byte == 0xc2) {
            out.push_back(text[i]);
        } else {
            out += fmt::format("\\x{:02x}", byte);
        }
    }
    return out;
}

}  // namespace Tessel::Engine
