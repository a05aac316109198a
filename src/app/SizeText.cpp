#include "app/SizeText.h"

#include <charconv>

namespace Tessel::Vela::Toolbox::App {

namespace {

// One to five decimal digits, nothing else.
std::optional<int> ParseSizeSide(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

std::optional<std::pair<int, int>> ParseSize(std::string_view text) {
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) return std::nullopt;
    const std::optional<int> width = ParseSizeSide(text.substr(0, cross));
    const std::optional<int> height = ParseSizeSide(text.substr(cross + 1));
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

}  // namespace Tessel::Vela::Toolbox::App
