// FontAtlas: the fonts of the desktop window, baked by Dear ImGui from one TrueType file (by default
// the CJK font WenQuanYi Micro Hei, so the Chinese captions show). A full CJK atlas would hold some
// 20000 glyphs per size; instead the atlas holds printable ASCII, common CJK punctuation and every
// character the scene has shown so far: the painter reports the characters of each text
// (Require) before drawing, and when a new one appears the atlas is rebuilt before the frame is
// drawn. A few sizes are baked; a text uses the smallest baked size at least as large as it needs
// (or the largest), scaled to the exact size.
//
// Without the font file the atlas falls back to ImGui's built-in font (ASCII only) and says so once
// in the log. Needs the ImGui context and, for Rebuild, the OpenGL context of the window.
// Thread affinity: main thread only.
#pragma once

#include <filesystem>
#include <set>
#include <string_view>
#include <vector>

struct ImFont;

namespace Tessel::Engine::Desktop {

class FontAtlas {
public:
    explicit FontAtlas(std::filesystem::path fontFile);

    // Notes the characters of a UTF-8 text; those not baked yet make the atlas stale.
    void Require(std::string_view utf8);
    void Require(char32_t code);
    bool stale() const { return needsBuild; }
    // True when the character is baked (or will be at the next Rebuild).
    bool Has(char32_t code) const { return glyphs.contains(code); }

    // Bakes the atlas with every required character and uploads it to the GPU. Call between frames
    // (before ImGui::NewFrame).
    void Rebuild();

    // The font to draw `pixelSize` text with (never nullptr after the first Rebuild).
    ImFont* FontFor(float pixelSize) const;
    // Advance of a character at a pixel size (the fallback glyph's for characters the font lacks).
    float Advance(char32_t code, float pixelSize) const;
    // Baseline below the line's top, and line height, as fractions of the font size.
    float ascentRatio() const;
    float lineHeightRatio() const;

    // True when the TrueType file was used (false: built-in ASCII font).
    bool usingFontFile() const { return fromFile; }
    std::size_t glyphCount() const { return glyphs.size(); }

private:
    std::filesystem::path file;
    std::set<char32_t> glyphs;
    std::vector<unsigned short> ranges;  // kept alive while ImGui builds the atlas
    std::vector<ImFont*> fonts;          // one per baked size, ascending
    bool needsBuild = true;
    bool fromFile = false;
    bool warned = false;
};

}  // namespace Tessel::Engine::Desktop
