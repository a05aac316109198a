#include "desktop/ui/TextLayout.h"

#include "engine/ui/Utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <utility>

namespace Tessel::Engine::Desktop {

namespace {

struct NamedColor {
    std::string_view name;
    Color color;
};

constexpr std::array<NamedColor, 23> namedColors{{
    {"red", {1, 0, 0, 1}},
    {"green", {0, 128 / 255.0f, 0, 1}},
    {"blue", {0, 0, 1, 1}},
    {"white", {1, 1, 1, 1}},
    {"black", {0, 0, 0, 1}},
    {"yellow", {1, 1, 0, 1}},
    {"cyan", {0, 1, 1, 1}},
    {"aqua", {0, 1, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
    {"fuchsia", {1, 0, 1, 1}},
    {"grey", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
    {"gray", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
    {"orange", {1, 165 / 255.0f, 0, 1}},
    {"purple", {128 / 255.0f, 0, 128 / 255.0f, 1}},
    {"brown", {165 / 255.0f, 42 / 255.0f, 42 / 255.0f, 1}},
    {"lime", {0, 1, 0, 1}},
    {"navy", {0, 0, 128 / 255.0f, 1}},
    {"silver", {192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1}},
    {"teal", {0, 128 / 255.0f, 128 / 255.0f, 1}},
    {"maroon", {128 / 255.0f, 0, 0, 1}},
    {"olive", {128 / 255.0f, 128 / 255.0f, 0, 1}},
    {"lightblue", {173 / 255.0f, 216 / 255.0f, 230 / 255.0f, 1}},
    {"darkblue", {0, 0, 160 / 255.0f, 1}},
}};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The tag kinds that change the style; closing tags pop the style their opening tag pushed.
enum class TagKind { Size, Color, Bold, Italic, Material, Quad };

struct Tag {
    TagKind kind;
    bool closing = false;
    std::string value;
};

// Recognises the same tags as the engine's StripRichTextTags.
std::optional<Tag> ParseTag(std::string_view body) {
    if (body.find('<') != std::string_view::npos) return std::nullopt;
    const bool closing = !body.empty() && body.front() == '/';
    if (closing) {
        const std::string_view name = body.substr(1);
        if (name == "b") return Tag{TagKind::Bold, true, {}};
        if (name == "i") return Tag{TagKind::Italic, true, {}};
        if (name == "size") return Tag{TagKind::Size, true, {}};
        if (name == "color") return Tag{TagKind::Color, true, {}};
        if (name == "material") return Tag{TagKind::Material, true, {}};
        return std::nullopt;
    }
    if (body == "b") return Tag{TagKind::Bold, false, {}};
    if (body == "i") return Tag{TagKind::Italic, false, {}};
    if (body.starts_with("quad ")) return Tag{TagKind::Quad, false, {}};
    const std::pair<std::string_view, TagKind> valued[] = {
        {"size=", TagKind::Size}, {"color=", TagKind::Color}, {"material=", TagKind::Material}};
    for (const auto& [prefix, kind] : valued) {
        if (body.starts_with(prefix) && body.size() > prefix.size())
            return Tag{kind, false, std::string(Unquote(body.substr(prefix.size())))};
    }
    return std::nullopt;
}

std::optional<float> ParseSize(std::string_view value, float current) {
    if (value.ends_with("px")) value.remove_suffix(2);
    bool relative = false;
    if (value.ends_with("%")) {
        value.remove_suffix(1);
        relative = true;
    }
    float number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc{} || end != value.data() + value.size() || number <= 0) return std::nullopt;
    return relative ? current * number / 100.0f : number;
}

std::string Ascii(const std::vector<char32_t>& points, std::size_t begin, std::size_t end) {
    std::string result;
    for (std::size_t i = begin; i < end; ++i) {
        if (points[i] > 0x7F) return {};
        result += static_cast<char>(points[i]);
    }
    return result;
}

bool IsSpace(char32_t code) { return code == ' ' || code == '\t' || code == 0x3000; }

}  // namespace

std::optional<Color> ParseColorValue(std::string_view value) {
    if (!value.empty() && value.front() == '#') {
        const std::string_view hex = value.substr(1);
        for (char c : hex)
            if (HexDigit(c) < 0) return std::nullopt;
        auto pair = [&](std::size_t at) { return (HexDigit(hex[at]) * 16 + HexDigit(hex[at + 1])) / 255.0f; };
        auto single = [&](std::size_t at) { return HexDigit(hex[at]) * 17 / 255.0f; };
        if (hex.size() == 3) return Color{single(0), single(1), single(2), 1};
        if (hex.size() == 4) return Color{single(0), single(1), single(2), single(3)};
        if (hex.size() == 6) return Color{pair(0), pair(2), pair(4), 1};
        if (hex.size() == 8) return Color{pair(0), pair(2), pair(4), pair(6)};
        return std::nullopt;
    }
    const std::string name = Lower(value);
    for (const auto& entry : namedColors)
        if (entry.name == name) return entry.color;
    return std::nullopt;
}

std::vector<StyledChar> ParseRichText(std::string_view text, const TextStyle& base, bool rich) {
    const std::vector<char32_t> points = Utf8::Decode(text);
    std::vector<StyledChar> result;
    result.reserve(points.size());
    // One stack per tag kind, so that </size> undoes the latest <size> even when tags interleave.
    std::vector<float> sizes{base.size};
    std::vector<Color> colors{base.color};
    int bold = base.bold ? 1 : 0;
    int italic = base.italic ? 1 : 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (rich && points[i] == '<') {
            std::size_t close = i + 1;
            while (close < points.size() && points[close] != '>') ++close;
            if (close < points.size()) {
                const std::string body = Ascii(points, i + 1, close);
                if (const auto tag = body.empty() ? std::nullopt : ParseTag(body)) {
                    switch (tag->kind) {
                    case TagKind::Size:
                        if (tag->closing) {
                            if (sizes.size() > 1) sizes.pop_back();
                        } else {
                            sizes.push_back(ParseSize(tag->value, sizes.back()).value_or(sizes.back()));
                        }
                        break;
                    case TagKind::Color:
                        if (tag->closing) {
                            if (colors.size() > 1) colors.pop_back();
                        } else {
                            colors.push_back(ParseColorValue(tag->value).value_or(colors.back()));
                        }
                        break;
                    case TagKind::Bold: bold = std::max(0, bold + (tag->closing ? -1 : 1)); break;
                    case TagKind::Italic: italic = std::max(0, italic + (tag->closing ? -1 : 1)); break;
                    case TagKind::Material:
                    case TagKind::Quad: break;
                    }
                    i = close;
                    continue;
                }
            }
        }
        if (points[i] == '\r') continue;
        result.push_back({points[i], TextStyle{sizes.back(), colors.back(), bold > 0, italic > 0}});
    }
    return result;
}

bool IsWideBreakable(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) ||  // hangul jamo
           (c >= 0x2E80 && c <= 0x303F) ||  // CJK radicals, symbols and punctuation
           (c >= 0x3040 && c <= 0x30FF) ||  // kana
           (c >= 0x3100 && c <= 0x31FF) ||  // bopomofo, kana extensions
           (c >= 0x3400 && c <= 0x4DBF) ||  // CJK extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||  // CJK unified ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||  // hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) ||  // CJK compatibility ideographs
           (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF);  // CJK extensions B and later
}

// Characters after which a long word without spaces (an address, a path, an id) may break when nothing
// better is on the line.
bool IsWordSeparator(char32_t c) {
    return c == '/' || c == '.' || c == '-' || c == '_' || c == '?' || c == '&' || c == '=' || c == ',' || c == ':' ||
           c == ';' || c == '|';
}

TextBlock LayoutText(const std::vector<StyledChar>& text, const LayoutOptions& options, const FontMetrics& metrics) {
    struct Line {
        std::size_t begin = 0;  // indices into `text`
        std::size_t end = 0;
        float width = 0;  // without trailing spaces
        float maxSize = 0;
    };
    std::vector<float> advances(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        advances[i] = text[i].code == '\n' ? 0.0f : metrics.advance(text[i].code, text[i].style.size);

    const bool wrap = options.wrap && options.box.x > 0;
    std::vector<Line> lines;
    auto measure = [&](Line& line) {
        float width = 0;
        float visible = 0;
        line.maxSize = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            if (text[i].code == '\n') continue;
            width += advances[i];
            if (!IsSpace(text[i].code)) visible = width;
            line.maxSize = std::max(line.maxSize, text[i].style.size);
        }
        line.width = visible;
    };

    std::size_t lineStart = 0;
    std::size_t breakAfter = std::string::npos;      // a break may follow this index (space, wide character)
    std::size_t separatorAfter = std::string::npos;  // else one may follow this separator
    float width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t code = text[i].code;
        if (code == '\n') {
            lines.push_back({lineStart, i, 0, 0});
            lineStart = i + 1;
            breakAfter = std::string::npos;
            separatorAfter = std::string::npos;
            width = 0;
            continue;
        }
        // A wide character may start a new line even right after a letter.
        if (IsWideBreakable(code) && i > lineStart) breakAfter = i - 1;
        width += advances[i];
        if (wrap && width > options.box.x && !IsSpace(code) && i > lineStart) {
            std::size_t cut = i;
            if (breakAfter != std::string::npos && breakAfter >= lineStart) {
                cut = breakAfter + 1;
            } else if (separatorAfter != std::string::npos && separatorAfter >= lineStart) {
                cut = separatorAfter + 1;
            }
            lines.push_back({lineStart, cut, 0, 0});
            // Spaces at the break are swallowed by the line that ends there.
            while (cut < text.size() && IsSpace(text[cut].code) && cut < i) ++cut;
            lineStart = cut;
            breakAfter = std::string::npos;
            separatorAfter = std::string::npos;
            width = 0;
            for (std::size_t j = lineStart; j <= i; ++j) {
                width += advances[j];
                if ((IsSpace(text[j].code) || IsWideBreakable(text[j].code)) && j < i) breakAfter = j;
                if (IsWordSeparator(text[j].code) && j < i) separatorAfter = j;
            }
        }
        if (IsSpace(code) || IsWideBreakable(code)) breakAfter = i;
        if (IsWordSeparator(code)) separatorAfter = i;
    }
    lines.push_back({lineStart, text.size(), 0, 0});

    // Baselines: each line is as tall as its largest character (an empty line as the base size).
    const float fallbackSize = text.empty() ? 0.0f : text.front().style.size;
    float totalHeight = 0;
    float widest = 0;
    std::vector<float> lineHeights;
    for (Line& line : lines) {
        measure(line);
        if (line.maxSize <= 0) line.maxSize = fallbackSize;
        const float height = line.maxSize * metrics.lineHeight * options.lineSpacing;
        lineHeights.push_back(height);
        totalHeight += height;
        widest = std::max(widest, line.width);
    }
    // The last line needs only its own glyph height, not the gap to a next line.
    if (!lines.empty()) {
        const float last = lines.back().maxSize;
        totalHeight -= lineHeights.back();
        totalHeight += last * metrics.lineHeight;
        lineHeights.back() = last * metrics.lineHeight;
    }

    const int column = static_cast<int>(options.alignment) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(options.alignment) / 3;     // 0 upper, 1 middle, 2 lower
    float y = row == 0 ? 0.0f : row == 1 ? (options.box.y - totalHeight) / 2 : options.box.y - totalHeight;

    TextBlock block;
    block.size = {widest, totalHeight};
    block.lineCount = static_cast<int>(lines.size());
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        float x = column == 0 ? 0.0f : column == 1 ? (options.box.x - line.width) / 2 : options.box.x - line.width;
        const float baseline = y + line.maxSize * metrics.ascent;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const StyledChar& c = text[i];
            if (c.code == '\n') continue;
            if (!IsSpace(c.code)) {
                block.glyphs.push_back({c.code, c.style, {x, baseline - c.style.size * metrics.ascent}, advances[i]});
            }
            x += advances[i];
        }
        y += lineHeights[l];
    }
    return block;
}

}  // namespace Tessel::Engine::Desktop
