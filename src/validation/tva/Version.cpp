/*
 * Converts version numbers between text and their four integer fields. Parse cuts the text at each
 * dot and hands every piece to ParseComponent, giving up with an empty result at the first bad
 * one. Fields not given stay -1, which ToString relies on to leave them out.
 */
#include "validation/tva/Version.h"

#include <array>

namespace Tessel::Vela::Tva {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One component: white space, an optional sign, decimal digits, white space; the value must fit a
// 32-bit signed integer and must not be negative ("-0" is zero and therefore accepted).
bool ParseComponent(std::string_view text, std::int32_t& value) {
    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const std::size_t digitsStart = pos;
    std::int64_t number = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        number = number * 10 + (text[pos] - '0');
        // Checking after each digit keeps the 64-bit number from overflowing, however long the run
        // of digits is.
        if (number > INT32_MAX) return false;
        ++pos;
    }
    // Refuses empty pieces and lone signs, so "1..2" and "1.2." both fail.
    if (pos == digitsStart) return false;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (pos != text.size()) return false;
    if (negative && number != 0) return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

}  // namespace

Optional<Version> Version::Parse(std::string_view text) {
    std::array<std::int32_t, 4> components{-1, -1, -1, -1};
    std::size_t count = 0;
    while (true) {
        const std::size_t dot = text.find('.');
        // A fifth component, as in "1.2.3.4.5", is refused before it could be written past the
        // array.
        if (count == components.size()) return Optional<Version>::CreateNone();
        // Without a further dot, substr takes the whole rest of the text.
        if (!ParseComponent(text.substr(0, dot), components[count])) return Optional<Version>::CreateNone();
        ++count;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    // A single number such as "5" is not a version.
    if (count < 2) return Optional<Version>::CreateNone();
    return Optional<Version>::CreateSome(Version(components[0], components[1], components[2], components[3]));
}

std::string Version::ToString() const {
    std::string text = std::to_string(Major) + "." + std::to_string(Minor);
    if (Build >= 0) {
        text += "." + std::to_string(Build);
        if (Revision >= 0) text += "." + std::to_string(Revision);
    }
    return text;
}

}  // namespace Tessel::Vela::Tva
