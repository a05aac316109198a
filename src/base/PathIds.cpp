#include "base/PathIds.h"

#include <fmt/format.h>

#include <algorithm>

namespace Tessel::Engine {

bool IsPathId(std::string_view id) {
    if (id.empty() || id.size() > MaxPathIdLength) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::optional<std::string> PathIdProblem(std::string_view id, std::string_view what) {
    if (IsPathId(id)) return std::nullopt;
    std::string shown;
    for (const char c : id.substr(0, 64)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte >= 0x20 && byte < 0x7f ? std::string(1, c) : fmt::format("\\x{:02x}", byte);
    }
    if (id.size() > 64) shown += "...";
    return fmt::format("the {} \"{}\" is not an id (1 to {} letters, digits, '-' or '_') and names no file", what,
                       shown, MaxPathIdLength);
}

}  // namespace Tessel::Engine
