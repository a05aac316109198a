#include "routes/NumberText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace Tessel::Vela::LocalCloud {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParseNumber(std::string_view text, double& value) {
    const std::size_t size = text.size();
    std::size_t at = 0;
    if (at < size && text[at] == '-') ++at;
    if (at >= size || !Digit(text[at])) return false;
    if (text[at] == '0') {
        ++at;
    } else {
        while (at < size && Digit(text[at])) ++at;
    }
    bool integer = true;
    if (at < size && text[at] == '.') {
        integer = false;
        ++at;
        if (at >= size || !Digit(text[at])) return false;
        while (at < size && Digit(text[at])) ++at;
    }
    if (at < size && (text[at] == 'e' || text[at] == 'E')) {
        integer = false;
        ++at;
        if (at < size && (text[at] == '+' || text[at] == '-')) ++at;
        if (at >= size || !Digit(text[at])) return false;
        while (at < size && Digit(text[at])) ++at;
    }
    if (at != size) return false;
    if (integer) {
        // Beyond 64 bits a JSON reader refuses an integer; so does this one.
        if (text.front() == '-') {
            std::int64_t whole = 0;
            if (std::from_chars(text.data(), text.data() + size, whole).ec != std::errc()) return false;
        } else {
            std::uint64_t whole = 0;
            if (std::from_chars(text.data(), text.data() + size, whole).ec != std::errc()) return false;
        }
    }
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(parsed)) return false;
    // ERANGE with a finite result is an underflow: the nearest double (a subnormal or zero) stands.
    value = parsed;
    return true;
}

}  // namespace Tessel::Vela::LocalCloud
