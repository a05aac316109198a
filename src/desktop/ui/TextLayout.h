// TextLayout: turns the text of a Text control into placed glyphs for the desktop painter. Rich-text
// tags are honoured (<size=N>, <color=#RRGGBB[AA]> or a colour name, <b>, <i>; <material> and <quad>
// are dropped), lines break at '\n' and, when a wrap width is given, at spaces or between CJK
// characters (a word longer than the line breaks after its last separator that fits, such as the '/'
// or '.' of an address, else between letters), and every line is aligned inside
// the box by the control's TextAnchor. Text that does not fit the box vertically overflows it (it is
// not cut), so that nothing a scene shows is lost on the desktop.
//
// Units are those of the caller (canvas units): positions are measured from the upper-left corner of
// the box, y down. Glyph widths come from a FontMetrics the caller provides, so the layout itself is a
// pure function and needs no font or window. Thread-safe: no shared state.
#pragma once

#include "engine/render/Color.h"
#include "engine/ui/Text.h"

#include <glm/vec2.hpp>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace Tessel::Engine::Desktop {

struct TextStyle {
    float size = 14;
    Color color = Color::White();
    bool bold = false;
    bool italic = false;
};

struct StyledChar {
    char32_t code = 0;
    TextStyle style;
};

// The characters of `text` with their styles; tags are interpreted only when `rich`. Unknown or
// malformed tags are kept as text, as the engine's StripRichTextTags keeps them.
std::vector<StyledChar> ParseRichText(std::string_view text, const TextStyle& base, bool rich);

// "#RGB", "#RRGGBB", "#RRGGBBAA" or one of the usual colour names (red, green, blue, white, black,
// yellow, cyan, magenta, grey/gray, orange, purple, brown, lime, navy, silver, teal, maroon, olive,
// aqua, fuchsia, lightblue, darkblue); nullopt otherwise.
std::optional<Color> ParseColorValue(std::string_view value);

struct FontMetrics {
    // Horizontal advance of one character at a font size, in the caller's units.
    std::function<float(char32_t code, float size)> advance;
    float ascent = 0.8f;      // baseline below the top of a line, as a fraction of the size
    float lineHeight = 1.2f;  // distance between baselines, as a fraction of the size
};

struct PlacedGlyph {
    char32_t code = 0;
    TextStyle style;
    glm::vec2 position{0.0f};  // upper-left corner of the glyph's cell (its top at the line's ascent)
    float advance = 0;
};

struct TextBlock {
    std::vector<PlacedGlyph> glyphs;  // line breaks and spaces are not listed
    glm::vec2 size{0.0f};             // width of the widest line, height of all lines
    int lineCount = 0;
};

struct LayoutOptions {
    glm::vec2 box{0.0f};  // the rectangle the text is aligned in
    bool wrap = true;     // break lines at the box's width (only when the width is positive)
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;  // multiplies the line height
};

TextBlock LayoutText(const std::vector<StyledChar>& text, const LayoutOptions& options, const FontMetrics& metrics);

// True for characters between which a line may break without a space (CJK ideographs, kana, hangul,
// full-width forms and CJK punctuation).
bool IsWideBreakable(char32_t code);

}  // namespace Tessel::Engine::Desktop
