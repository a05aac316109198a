/*
 * Converts between UTF-8 bytes and code points for text controls. Decoding accepts only
 * well-formed sequences and puts U+FFFD in place of what it cannot read; encoding puts the same
 * mark in place of values that are not valid code points, so neither direction fails.
 */
#include "engine/ui/Utf8.h"

namespace Tessel::Engine::Utf8 {

namespace {
constexpr char32_t replacement = 0xFFFD;
}

std::vector<char32_t> Decode(std::string_view text) {
    std::vector<char32_t> result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t point = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            // The minimum is the smallest value that needs this length; anything lower is an
            // overlong form and is rejected below. For C3 A9, the lead gives 3, and 3 << 6 | 0x29
            // makes 0xE9.
            extra = 1, point = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, point = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, point = lead & 0x07, minimum = 0x10000;
        } else {
            result.push_back(replacement);
            ++i;
            continue;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + static_cast<std::size_t>(k) >= text.size()) {
                valid = false;
                break;
            }
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            point = (point << 6) | (next & 0x3F);
        }
        // Only the lead byte is consumed on failure, so a good character after a broken lead
        // survives. C0 80 therefore yields two U+FFFD: one for the overlong pair, one for the
        // stray 80.
        if (!valid || point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            result.push_back(replacement);
            ++i;  // resynchronise on the next byte
            continue;
        }
        result.push_back(point);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return result;
}

std::string Encode(char32_t point) {
    std::string out;
    if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) point = replacement;
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

std::string Encode(const std::vector<char32_t>& codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (const char32_t point : codePoints) out += Encode(point);
    return out;
}

// Each replaced byte counts as one code point.
std::size_t Length(std::string_view text) { return Decode(text).size(); }

}  // namespace Tessel::Engine::Utf8
