#include "desktop/ui/FontAtlas.h"

#include "base/Log.h"
#include "engine/ui/Utf8.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <fstream>

namespace Tessel::Engine::Desktop {

namespace {

// Pixel sizes baked into the atlas; texts in between are scaled from the next larger one.
constexpr float bakedSizes[] = {16.0f, 26.0f, 40.0f, 64.0f};

bool Readable(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

}  // namespace

FontAtlas::FontAtlas(std::filesystem::path fontFile) : file(std::move(fontFile)) {
    for (char32_t c = 0x20; c < 0x7F; ++c) glyphs.insert(c);
    for (char32_t c = 0x3000; c < 0x3040; ++c) glyphs.insert(c);  // CJK punctuation
    for (char32_t c = 0xFF01; c < 0xFF5F; ++c) glyphs.insert(c);  // full-width forms
    for (char32_t c : {0x00B7, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x00D7, 0xFFFD}) glyphs.insert(c);
}

void FontAtlas::Require(char32_t code) {
    if (code < 0x20 || code > 0xFFFF) return;  // ImGui's glyph index is 16-bit; the rest draws as '?'
    if (glyphs.insert(code).second) needsBuild = true;
}

void FontAtlas::Require(std::string_view utf8) {
    bool plain = true;
    for (char c : utf8) plain = plain && static_cast<unsigned char>(c) < 0x80;
    if (plain) return;  // printable ASCII is always baked
    for (char32_t code : Utf8::Decode(utf8)) Require(code);
}

void FontAtlas::Rebuild() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    io.Fonts->TexDesiredWidth = 4096;
    ranges.clear();
    for (auto it = glyphs.begin(); it != glyphs.end();) {
        const char32_t first = *it;
        char32_t last = first;
        for (++it; it != glyphs.end() && *it == last + 1; ++it) last = *it;
        ranges.push_back(static_cast<unsigned short>(first));
        ranges.push_back(static_cast<unsigned short>(last));
    }
    ranges.push_back(0);

    fromFile = Readable(file);
    if (!fromFile && !warned) {
        warned = true;
        Log::Warning("Font file {} cannot be read; the window shows ASCII text only", file.string());
    }
    fonts.clear();
    for (float size : bakedSizes) {
        ImFontConfig config;
        config.OversampleH = 2;
        config.OversampleV = 1;
        config.PixelSnapH = false;
        config.FontNo = 0;
        ImFont* font = nullptr;
        if (fromFile) {
            font = io.Fonts->AddFontFromFileTTF(file.string().c_str(), size, &config, ranges.data());
        } else {
            config.SizePixels = size;
            font = io.Fonts->AddFontDefault(&config);
        }
        if (font) fonts.push_back(font);
    }
    io.Fonts->Build();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    needsBuild = false;
}

ImFont* FontAtlas::FontFor(float pixelSize) const {
    for (ImFont* font : fonts)
        if (font->FontSize >= pixelSize * 0.95f) return font;
    return fonts.empty() ? nullptr : fonts.back();
}

float FontAtlas::Advance(char32_t code, float pixelSize) const {
    const ImFont* font = FontFor(pixelSize);
    if (!font) return pixelSize * 0.5f;
    const ImWchar c = code <= 0xFFFF ? static_cast<ImWchar>(code) : static_cast<ImWchar>('?');
    return font->GetCharAdvance(c) * pixelSize / font->FontSize;
}

float FontAtlas::ascentRatio() const {
    if (fonts.empty()) return 0.8f;
    return fonts.front()->Ascent / fonts.front()->FontSize;
}

float FontAtlas::lineHeightRatio() const {
    if (fonts.empty()) return 1.2f;
    const ImFont* font = fonts.front();
    return (font->Ascent - font->Descent) / font->FontSize;
}

}  // namespace Tessel::Engine::Desktop
