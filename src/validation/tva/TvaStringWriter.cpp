/*
 * Writes UTF-8 text as a JSON string literal made of ASCII only. AppendQuotedString alternates
 * between copying a run of plain characters and escaping the one character that ended the run.
 * DecodeUtf8 supplies code points for bytes outside ASCII, and AppendUnit writes them as one or
 * two 16-bit units. Ill-formed bytes become U+FFFD instead of raising an error.
 */
#include "validation/tva/TvaStringWriter.h"

#include <cstdint>

namespace Tessel::Vela::Tva {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void AppendUnit(std::string& out, std::uint32_t unit) {
    const char escape[6] = {'\\',
                            'u',
                            hexDigits[(unit >> 12) & 0xF],
                            hexDigits[(unit >> 8) & 0xF],
                            hexDigits[(unit >> 4) & 0xF],
                            hexDigits[unit & 0xF]};
    out.append(escape, sizeof escape);
}

// Decodes one well-formed UTF-8 sequence at text[pos]; returns its length (0 when ill-formed).
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, std::uint32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
    const std::size_t left = text.size() - pos;
    const std::uint8_t lead = byte(0);
    // The bound is tested before the byte is read, so a sequence cut off by the end of the text
    // counts as ill-formed.
    const auto continuation = [&](std::size_t i) { return i < left && (byte(i) & 0xC0) == 0x80; };
    // Leads 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. The
    // bytes C3 A9 give 3 << 6 | 0x29, which is 0xE9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (!continuation(1)) return 0;
        codePoint = (lead & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        codePoint = (lead & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
        // Overlong forms and surrogate code points are not characters.
        if (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        codePoint = (lead & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 | (byte(3) & 0x3Fu);
        // Lead 0xF0 can still form an overlong value and 0xF4 one past the last code point.
        if (codePoint < 0x10000 || codePoint > 0x10FFFF) return 0;
        return 4;
    }
    return 0;
}

}  // namespace

void AppendQuotedString(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Copy the longest run of characters that need no escape in one go.
        std::size_t run = pos;
        while (run < text.size()) {
            const auto c = static_cast<std::uint8_t>(text[run]);
            // 0x7F is escaped as well, though JSON would allow it as it is.
            if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') break;
            ++run;
        }
        out.append(text.data() + pos, run - pos);
        pos = run;
        if (pos == text.size()) break;

        const auto c = static_cast<std::uint8_t>(text[pos]);
        switch (c) {
        case '"':
            out += "\\\"";
            ++pos;
            // Inside the switch, continue goes on with the outer loop and so skips the general
            // escapes below.
            continue;
        case '\\':
            out += "\\\\";
            ++pos;
            continue;
        case '\b':
            out += "\\b";
            ++pos;
            continue;
        case '\f':
            out += "\\f";
            ++pos;
            continue;
        case '\n':
            out += "\\n";
            ++pos;
            continue;
        case '\r':
            out += "\\r";
            ++pos;
            continue;
        case '\t':
            out += "\\t";
            ++pos;
            continue;
        default: break;
        }
        if (c < 0x80) {
            AppendUnit(out, c);
            ++pos;
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text, pos, codePoint);
        if (length == 0) {
            AppendUnit(out, 0xFFFD);
            // Only one byte is skipped, so decoding resumes at the next: E2 82 followed by "A"
            // gives two U+FFFD and then the "A".
            ++pos;
            continue;
        }
        if (codePoint >= 0x10000) {
            const std::uint32_t offset = codePoint - 0x10000;
            AppendUnit(out, 0xD800 + (offset >> 10));
            AppendUnit(out, 0xDC00 + (offset & 0x3FF));
        } else {
            AppendUnit(out, codePoint);
        }
        pos += length;
    }
    out.push_back('"');
}

std::string QuotedString(std::string_view text) {
    std::string out;
    // Room for the text and its two quotes; escapes may make it grow further.
    out.reserve(text.size() + 2);
    AppendQuotedString(out, text);
    return out;
}

}  // namespace Tessel::Vela::Tva
