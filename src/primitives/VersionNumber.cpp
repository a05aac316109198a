#include "primitives/VersionNumber.h"

#include <array>
#include <charconv>
#include <vector>

namespace Tessel::Vela {

namespace {

bool ParseComponent(std::string_view text, std::int32_t& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One component of the lenient form: white space, an optional sign, decimal digits, white space; the
// value must fit a 32-bit signed integer and must not be negative ("-0" is zero and therefore accepted).
bool ParseLenientComponent(std::string_view text, std::int32_t& value) {
    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const std::size_t digitsStart = pos;
    std::int64_t number = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        number = number * 10 + (text[pos] - '0');
        if (number > INT32_MAX) return false;
        ++pos;
    }
    if (pos == digitsStart) return false;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (pos != text.size()) return false;
    if (negative && number != 0) return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

}  // namespace

Optional<VersionNumber> VersionNumber::TryParse(std::string_view text) {
    std::vector<std::int32_t> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        const auto piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        std::int32_t value = 0;
        if (!ParseComponent(piece, value)) return Optional<VersionNumber>::CreateNone();
        parts.push_back(value);
        if (parts.size() > 4) return Optional<VersionNumber>::CreateNone();
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    VersionNumber version;
    switch (parts.size()) {
    case 2: version = VersionNumber(parts[0], parts[1]); break;
    case 3: version = VersionNumber(parts[0], parts[1], parts[2]); break;
    case 4: version = VersionNumber(parts[0], parts[1], parts[2], parts[3]); break;
    default: return Optional<VersionNumber>::CreateNone();
    }
    return Optional<VersionNumber>::CreateSome(version);
}

Optional<VersionNumber> VersionNumber::ParseLenient(std::string_view text) {
    std::array<std::int32_t, 4> components{-1, -1, -1, -1};
    std::size_t count = 0;
    while (true) {
        const std::size_t dot = text.find('.');
        if (count == components.size()) return Optional<VersionNumber>::CreateNone();
        if (!ParseLenientComponent(text.substr(0, dot), components[count]))
            return Optional<VersionNumber>::CreateNone();
        ++count;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (count < 2) return Optional<VersionNumber>::CreateNone();
    return Optional<VersionNumber>::CreateSome(
        VersionNumber(components[0], components[1], components[2], components[3]));
}

std::string VersionNumber::ToString() const {
    std::string text = std::to_string(Major) + "." + std::to_string(Minor);
    if (Build >= 0) {
        text += "." + std::to_string(Build);
        if (Revision >= 0) text += "." + std::to_string(Revision);
    }
    return text;
}

}  // namespace Tessel::Vela
