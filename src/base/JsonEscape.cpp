#include "base/JsonEscape.h"

#include <cstddef>

namespace Tessel::Engine {
namespace {

void AppendUnit(std::string& out, unsigned unit) {
    static constexpr char hex[] = "0123456789abcdef";
    const char escape[6] = {
        '\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF], hex[unit & 0xF]};
    out.append(escape, sizeof escape);
}

const char* ShortEscape(unsigned char c) {
    switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return nullptr;
    }
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one UTF-8 sequence starting at `s` (a byte of 0x80 or above). Returns the number of bytes
// used, or 0 when the bytes there are not a valid, shortest-form sequence of a scalar value.
int DecodeUtf8(const unsigned char* s, const unsigned char* end, unsigned& codePoint) {
    const unsigned char lead = s[0];
    const std::ptrdiff_t available = end - s;
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (available < 2 || !IsContinuation(s[1])) return 0;
        codePoint = ((lead & 0x1Fu) << 6) | (s[1] & 0x3Fu);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (available < 3 || !IsContinuation(s[1]) || !IsContinuation(s[2])) return 0;
        if (lead == 0xE0 && s[1] < 0xA0) return 0;  // overlong
        if (lead == 0xED && s[1] > 0x9F) return 0;  // a surrogate code point
        codePoint = ((lead & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (available < 4 || !IsContinuation(s[1]) || !IsContinuation(s[2]) || !IsContinuation(s[3])) return 0;
        if (lead == 0xF0 && s[1] < 0x90) return 0;  // overlong
        if (lead == 0xF4 && s[1] > 0x8F) return 0;  // beyond U+10FFFF
        codePoint = ((lead & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
        return 4;
    }
    return 0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text, JsonCharacters characters) {
    const bool ascii = characters == JsonCharacters::Ascii;
    out += '"';
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = s + text.size();
    while (s < end) {
        // The longest run that needs no escape goes in one append.
        const unsigned char* run = s;
        if (ascii) {
            while (s < end && *s >= 0x20 && *s <= 0x7E && *s != '"' && *s != '\\') ++s;
        } else {
            while (s < end && *s >= 0x20 && *s != '"' && *s != '\\') ++s;
        }
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(s - run));
        if (s == end) break;
        const unsigned char c = *s;
        if (const char* escape = ShortEscape(c)) {
            out += escape;
            ++s;
            continue;
        }
        if (c < 0x80) {  // other control characters, and DEL in the ASCII form
            AppendUnit(out, c);
            ++s;
            continue;
        }
        unsigned codePoint = 0;
        const int length = DecodeUtf8(s, end, codePoint);
        if (length == 0) {
            AppendUnit(out, 0xFFFD);
            ++s;
            continue;
        }
        s += length;
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            AppendUnit(out, 0xD800 + (codePoint >> 10));
            AppendUnit(out, 0xDC00 + (codePoint & 0x3FF));
        } else {
            AppendUnit(out, codePoint);
        }
    }
    out += '"';
}

}  // namespace Tessel::Engine
