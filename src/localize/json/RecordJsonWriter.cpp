#include "localize/json/RecordJsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace Tessel::Vela::Validation::Data {

namespace {

// General notation with a fixed number of significant digits (9 for float, 17 for double); see the
// header for the rules. to_chars in scientific form does the correct rounding; the rest is layout.
template <class F> void AppendGeneral(std::string& out, F value, int digits) {
    if (std::isnan(value)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        return;
    }
    if (value == 0) {
        // Both zeros are written "0": JSON readers take "-0" for the integer 0 anyway, so the sign
        // would not survive a round trip, and no record field gives it a meaning.
        out += '0';
        return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
    const char* p = buffer;
    const char* end = result.ptr;
    const bool negative = *p == '-';
    if (negative) ++p;

    char mantissa[24];
    int count = 0;
    while (p < end && *p != 'e') {
        if (*p != '.') mantissa[count++] = *p;
        ++p;
    }
    int exponent = 0;
    if (p < end) {
        ++p;  // 'e'
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        std::from_chars(p, end, exponent);
        if (negativeExponent) exponent = -exponent;
    }
    while (count > 1 && mantissa[count - 1] == '0') --count;

    if (negative) out += '-';
    if (exponent < -4 || exponent >= digits) {
        out += mantissa[0];
        if (count > 1) {
            out += '.';
            out.append(mantissa + 1, static_cast<std::size_t>(count - 1));
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) out += '0';
        char exponentDigits[8];
        const auto written = std::to_chars(exponentDigits, exponentDigits + sizeof exponentDigits, magnitude);
        out.append(exponentDigits, written.ptr);
    } else if (exponent >= 0) {
        const int integerDigits = exponent + 1;
        if (count <= integerDigits) {
            out.append(mantissa, static_cast<std::size_t>(count));
            out.append(static_cast<std::size_t>(integerDigits - count), '0');
        } else {
            out.append(mantissa, static_cast<std::size_t>(integerDigits));
            out += '.';
            out.append(mantissa + integerDigits, static_cast<std::size_t>(count - integerDigits));
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(mantissa, static_cast<std::size_t>(count));
    }
}

void AppendUnit(std::string& out, unsigned unit) {
    static constexpr char hex[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF],
                            hex[unit & 0xF]};
    out.append(escape, sizeof escape);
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

void RecordJsonWriter::WriteInteger(std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void RecordJsonWriter::WriteUnsigned(std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void RecordJsonWriter::AppendFloat(std::string& out, float value) { AppendGeneral(out, value, 9); }

void RecordJsonWriter::AppendDouble(std::string& out, double value) { AppendGeneral(out, value, 17); }

void RecordJsonWriter::AppendString(std::string& out, std::string_view text) {
    out += '"';
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = s + text.size();
    while (s < end) {
        const unsigned char* run = s;
        while (s < end && *s >= 32 && *s <= 126 && *s != '"' && *s != '\\') ++s;
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(s - run));
        if (s == end) break;
        const unsigned char c = *s;
        switch (c) {
            case '"': out += "\\\""; ++s; continue;
            case '\\': out += "\\\\"; ++s; continue;
            case '\b': out += "\\b"; ++s; continue;
            case '\f': out += "\\f"; ++s; continue;
            case '\n': out += "\\n"; ++s; continue;
            case '\r': out += "\\r"; ++s; continue;
            case '\t': out += "\\t"; ++s; continue;
            default: break;
        }
        if (c < 0x80) {  // other control characters and DEL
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

}  // namespace Tessel::Vela::Validation::Data
