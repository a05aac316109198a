#include "engine/ui/Text.h"

#include <array>
#include <string_view>

namespace Tessel::Engine {

namespace {

// True when text[start..] begins with a rich-text tag; `length` receives the tag's length.
bool IsRichTextTag(std::string_view text, std::size_t start, std::size_t& length) {
    const std::size_t close = text.find('>', start);
    if (close == std::string_view::npos) return false;
    std::string_view tag = text.substr(start + 1, close - start - 1);
    if (!tag.empty() && tag.front() == '/') tag.remove_prefix(1);
    const auto nameEnd = tag.find_first_of("= ");
    const std::string_view name = tag.substr(0, nameEnd);
    static constexpr std::array<std::string_view, 6> names{"b", "i", "size", "color", "material", "quad"};
    for (const auto known : names) {
        if (name == known) {
            length = close - start + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string StripRichTextTags(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        if (text[i] == '<' && IsRichTextTag(text, i, length)) {
            i += length;
            continue;
        }
        plain += text[i++];
    }
    return plain;
}

std::string Text::PlainText() const { return supportRichText ? StripRichTextTags(content) : content; }

}  // namespace Tessel::Engine
