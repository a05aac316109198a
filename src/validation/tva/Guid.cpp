#include "validation/tva/Guid.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tessel::Vela::Tva {
namespace {

// The value of each hexadecimal digit; -1 for every other byte. GUIDs are read for every annotation
// and block of a document, so a digit is looked up rather than compared against three ranges.
constexpr std::array<std::int8_t, 256> hexValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int digit = 0; digit < 10; ++digit) values['0' + digit] = static_cast<std::int8_t>(digit);
    for (int digit = 0; digit < 6; ++digit) {
        values['a' + digit] = static_cast<std::int8_t>(10 + digit);
        values['A' + digit] = static_cast<std::int8_t>(10 + digit);
    }
    return values;
}();

int HexValue(char c) { return hexValues[static_cast<unsigned char>(c)]; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Reads `digitCount` hexadecimal digits as bytes, two digits per byte, starting at `text[pos]`.
bool ReadHexBytes(std::string_view text, std::size_t pos, std::size_t digitCount, std::uint8_t* out) {
    if (pos + digitCount > text.size()) return false;
    int invalid = 0;  // negative once any digit was not one
    for (std::size_t i = 0; i < digitCount; i += 2) {
        const int high = HexValue(text[pos + i]);
        const int low = HexValue(text[pos + i + 1]);
        invalid |= high | low;
        *out++ = static_cast<std::uint8_t>(high * 16 + low);
    }
    return invalid >= 0;
}

// 32 digits, no separators.
bool ParseN(std::string_view text, std::array<std::uint8_t, 16>& bytes) {
    return text.size() == 32 && ReadHexBytes(text, 0, 32, bytes.data());
}

#if defined(__SSE2__)
// The 16 digits of `chunk` as 8 bytes in the low byte of each 16-bit lane; `valid` loses a bit for
// each byte that is no hexadecimal digit.
[[gnu::always_inline]] inline __m128i HexPairs(__m128i chunk, int& valid) {
    const __m128i lower = _mm_or_si128(chunk, _mm_set1_epi8(0x20));
    // Signed compares: bytes from 0x80 up are negative and so neither digits nor letters.
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(chunk, _mm_set1_epi8('9' + 1)));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    valid &= _mm_movemask_epi8(_mm_or_si128(digit, letter));
    // '0'..'9' and 'a'..'f' / 'A'..'F' keep their value in the low four bits, letters nine below it.
    const __m128i values =
        _mm_add_epi8(_mm_and_si128(chunk, _mm_set1_epi8(0x0F)), _mm_and_si128(letter, _mm_set1_epi8(9)));
    // Little-endian lanes hold the high digit in their low byte.
    const __m128i high = _mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 4);
    return _mm_or_si128(high, _mm_srli_epi16(values, 8));
}
#endif

// 8-4-4-4-12.
bool ParseD(std::string_view text, std::array<std::uint8_t, 16>& bytes) {
    if (text.size() != 36) return false;
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;
#if defined(__SSE2__)
    // Every GUID of a document is read, so the 32 digits are gathered in registers (not through memory,
    // which stalls the wide load behind the narrow stores) and converted 16 at a time.
    const auto load = [&](std::size_t at, auto word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        return static_cast<std::uint64_t>(word);
    };
    const std::uint64_t digits0 = load(0, std::uint64_t{});
    const std::uint64_t digits8 = load(9, std::uint32_t{}) | load(14, std::uint32_t{}) << 32;
    const std::uint64_t digits16 = load(19, std::uint32_t{}) | load(24, std::uint32_t{}) << 32;
    const std::uint64_t digits24 = load(28, std::uint64_t{});
    int valid = 0xFFFF;
    const auto vector = [](std::uint64_t low, std::uint64_t high) {
        return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    };
    const __m128i first = HexPairs(vector(digits0, digits8), valid);
    const __m128i second = HexPairs(vector(digits16, digits24), valid);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes.data()), _mm_packus_epi16(first, second));
    return valid == 0xFFFF;
#else
    // Where the 32 digits of the 8-4-4-4-12 form stand.
    static constexpr std::array<std::uint8_t, 32> dashedDigits = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11,
                                                                  12, 14, 15, 16, 17, 19, 20, 21, 22, 24, 25,
                                                                  26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    int invalid = 0;  // negative once any digit was not one
    for (std::size_t i = 0; i < 16; ++i) {
        const int high = HexValue(text[dashedDigits[2 * i]]);
        const int low = HexValue(text[dashedDigits[2 * i + 1]]);
        invalid |= high | low;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return invalid >= 0;
#endif
}

// Reads "0x" and 1 to 2*byteCount hexadecimal digits as a big-endian number of byteCount bytes.
bool ReadHexNumber(std::string_view& text, std::size_t byteCount, std::uint8_t* out) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    text.remove_prefix(2);
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (!text.empty() && HexValue(text.front()) >= 0) {
        // Leading zeros count as digits, so 0x001 is refused for one byte.
        if (++digits > byteCount * 2) return false;
        value = value * 16 + static_cast<std::uint64_t>(HexValue(text.front()));
        text.remove_prefix(1);
    }
    if (digits == 0) return false;
    // Filled from the last byte backwards, which pads short numbers with zeros in front: 0x1F read
    // as two bytes gives 00 1F.
    for (std::size_t i = 0; i < byteCount; ++i) {
        out[byteCount - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return true;
}

bool Expect(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// {0xXXXXXXXX,0xXXXX,0xXXXX,{0xXX,0xXX,0xXX,0xXX,0xXX,0xXX,0xXX,0xXX}}
bool ParseX(std::string_view text, std::array<std::uint8_t, 16>& bytes) {
    if (!Expect(text, '{') || !ReadHexNumber(text, 4, &bytes[0]) || !Expect(text, ',') ||
        !ReadHexNumber(text, 2, &bytes[4]) || !Expect(text, ',') || !ReadHexNumber(text, 2, &bytes[6]) ||
        !Expect(text, ',') || !Expect(text, '{')) {
        return false;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        if (i > 0 && !Expect(text, ',')) return false;
        if (!ReadHexNumber(text, 1, &bytes[8 + i])) return false;
    }
    return Expect(text, '}') && Expect(text, '}') && text.empty();
}

}  // namespace

Optional<Guid> Guid::Parse(std::string_view text) {
    text = Trim(text);
    std::array<std::uint8_t, 16> bytes{};
    bool parsed = false;
    // Length can decide first because the shortest X text, with one digit per number, has 47
    // characters and cannot be taken for a form of 32, 36 or 38.
    if (text.size() == 32) {
        parsed = ParseN(text, bytes);
    } else if (text.size() == 36) {
        parsed = ParseD(text, bytes);
    } else if (text.size() == 38 &&
               ((text.front() == '{' && text.back() == '}') || (text.front() == '(' && text.back() == ')'))) {
        parsed = ParseD(text.substr(1, 36), bytes);
    } else if (!text.empty() && text.front() == '{') {
        parsed = ParseX(text, bytes);
    }
    if (!parsed) return Optional<Guid>::CreateNone();
    return Optional<Guid>::CreateSome(Guid(bytes));
}

void Guid::AppendTo(std::string& out) const {
    static constexpr char digits[] = "0123456789abcdef";
    char text[36];
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text[pos++] = '-';
        text[pos++] = digits[bytes[i] >> 4];
        text[pos++] = digits[bytes[i] & 0xF];
    }
    // The 32 digits and 4 hyphens fill text exactly, leaving no terminator, so the length is
    // passed.
    out.append(text, sizeof text);
}

std::string Guid::ToString() const {
    std::string text;
    text.reserve(36);
    AppendTo(text);
    return text;
}

std::int32_t Guid::GetHashCode() const {
    std::uint32_t hash = 0;
    for (std::size_t i = 0; i < 16; i += 4) {
        std::uint32_t word;
        // memcpy avoids alignment and aliasing problems. It keeps the machine's byte order, so the
        // hash can differ between platforms and should not be stored.
        std::memcpy(&word, &bytes[i], 4);
        hash ^= word;
    }
    return static_cast<std::int32_t>(hash);
}

}  // namespace Tessel::Vela::Tva

std::size_t std::hash<Tessel::Vela::Tva::Guid>::operator()(const Tessel::Vela::Tva::Guid& guid) const noexcept {
    // Going through uint32_t stops sign extension: a hash of -1 becomes 0xFFFFFFFF rather than all
    // ones in a 64-bit size_t.
    return static_cast<std::size_t>(static_cast<std::uint32_t>(guid.GetHashCode()));
}
