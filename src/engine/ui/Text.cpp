#include "engine/ui/Text.h"

#include <array>
#include <string_view>

namespace Tessel::Engine {

namespace {

// True when text[start..] begins with a rich-text tag; `length` receives the tag's length.
// Recognised: <b> <i> (exactly), <size=..> <color=..> <material=..> (with a value), <quad ...>, and
// the closing forms </b> </i> </size> </color> </material>.
bool IsRichTextTag(std::string_view text, std::size_t start, std::size_t& length) {
    const std::size_t close = text.find('>', start);
    if (close == std::string_view::npos) return false;
    const std::string_view tag = text.substr(start + 1, close - start - 1);
    if (tag.find('<') != std::string_view::npos) return false;
    bool known = false;
    if (!tag.empty() && tag.front() == '/') {
        static constexpr std::array<std::string_view, 5> closing{"b", "i", "size", "color", "material"};
        for (const auto name : closing) known = known || tag.substr(1) == name;
    } else {
        static constexpr std::array<std::string_view, 3> valued{"size=", "color=", "material="};
        known = tag == "b" || tag == "i" || tag.starts_with("quad ");
        for (const auto prefix : valued) known = known || (tag.starts_with(prefix) && tag.size() > prefix.size());
    }
    if (known) length = close - start + 1;
    return known;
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
