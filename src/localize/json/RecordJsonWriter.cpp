#include "localize/json/RecordJsonWriter.h"

#include "base/JsonEscape.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace Tessel::Vela::Validation::Data {

namespace {

// Significant digits of a number with their decimal exponent: the value is 0.d1d2d3... x 10^(exponent+1),
// that is d1 is the digit of 10^exponent. Trailing zeros are dropped (at least one digit stays).
struct Decimal {
    bool negative = false;
    char digits[40];  // up to 17 digits; the rest lets Layout copy them in fixed-size moves
    int count = 0;
    int exponent = 0;
};

// Splits to_chars output in scientific form ("-d.ddde-07") into a Decimal.
Decimal SplitScientific(const char* p, const char* end) {
    Decimal decimal;
    decimal.negative = *p == '-';
    if (decimal.negative) ++p;
    while (p < end && *p != 'e') {
        if (*p != '.') decimal.digits[decimal.count++] = *p;
        ++p;
    }
    if (p < end) {
        ++p;  // 'e'
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        std::from_chars(p, end, decimal.exponent);
        if (negativeExponent) decimal.exponent = -decimal.exponent;
    }
    while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0') --decimal.count;
    return decimal;
}

constexpr std::uint64_t Powers[] = {1ULL,
                                    10ULL,
                                    100ULL,
                                    1000ULL,
                                    10000ULL,
                                    100000ULL,
                                    1000000ULL,
                                    10000000ULL,
                                    100000000ULL,
                                    1000000000ULL,
                                    10000000000ULL,
                                    100000000000ULL,
                                    1000000000000ULL,
                                    10000000000000ULL,
                                    100000000000000ULL,
                                    1000000000000000ULL,
                                    10000000000000000ULL,
                                    100000000000000000ULL,
                                    1000000000000000000ULL,
                                    10000000000000000000ULL};

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the 8 decimal digits of `value` (< 10^8, leading zeros kept) to `out`: two independent
// halves of 32-bit arithmetic, so their divisions overlap.
void WriteEightDigits(char* out, std::uint32_t value) {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value - high * 10000;
    std::memcpy(out, DigitPairs + 2 * (high / 100), 2);
    std::memcpy(out + 2, DigitPairs + 2 * (high % 100), 2);
    std::memcpy(out + 4, DigitPairs + 2 * (low / 100), 2);
    std::memcpy(out + 6, DigitPairs + 2 * (low % 100), 2);
}

// Writes the `count` decimal digits of `value` (no leading zeros: value has exactly `count` digits)
// to `out`: eight at a time from the end while more than eight are left, then two at a time.
[[gnu::always_inline]] inline void WriteDigits(char* out, std::uint64_t value, int count) {
    char* p = out + count;
    while (count > 8) {
        const std::uint64_t rest = value / 100000000;
        p -= 8;
        WriteEightDigits(p, static_cast<std::uint32_t>(value - rest * 100000000));
        value = rest;
        count -= 8;
    }
    auto small = static_cast<std::uint32_t>(value);
    while (small >= 100) {
        const std::uint32_t rest = small / 100;
        p -= 2;
        std::memcpy(p, DigitPairs + 2 * (small - rest * 100), 2);
        small = rest;
    }
    if (small >= 10) {
        std::memcpy(p - 2, DigitPairs + 2 * small, 2);
    } else {
        p[-1] = static_cast<char>('0' + small);
    }
}

// Correct rounding of a double to `precision` significant digits (9 or 17) by exact integer
// arithmetic, for the magnitudes records hold (about 1e-5 to 1e16): the value is m x 2^e, so
// N = round(m x 10^k / 2^-e) with k = precision - 1 - E fits in 128 bits. Gives the digits without
// trailing zeros. Returns false for values outside that range, which take the library's slower
// fixed-precision conversion.
template <int precision> bool RoundExactly(double value, Decimal& decimal) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int exponentField = static_cast<int>((bits >> 52) & 0x7FF);
    if (exponentField == 0) return false;  // subnormal: far outside the range
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int binaryExponent = exponentField - 1075;  // value = mantissa x 2^binaryExponent
    if (binaryExponent >= 0) return false;
    const int shift = -binaryExponent;

    __extension__ typedef unsigned __int128 Wide;  // a GCC and Clang extension
    constexpr std::uint64_t lowest = Powers[precision - 1];
    constexpr std::uint64_t limit = Powers[precision];
    // floor((e + 52) x log10(2)) by integers (78913 / 2^18 is log10(2) closely enough for these
    // exponents): the decimal exponent, or one less; corrected below when off.
    int decimalExponent = ((binaryExponent + 52) * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = precision - 1 - decimalExponent;
        if (k < 0 || k > 22 || shift >= 127) return false;
        // 10^k as a 128-bit number: up to 10^22 < 2^74, so mantissa x 10^k < 2^127.
        const Wide scale = k <= 19 ? Wide{Powers[k]} : Wide{Powers[19]} * Powers[k - 19];
        const Wide product = Wide{mantissa} * scale;
        const Wide quotient = product >> shift;
        if (quotient >= Wide{limit} * 10) {
            decimalExponent += 2;  // far too low (not met for these magnitudes): start again
            continue;
        }
        if (quotient < lowest) {
            --decimalExponent;  // estimate too high: one digit short
            continue;
        }
        const Wide remainder = product - (quotient << shift);
        auto digits = static_cast<std::uint64_t>(quotient);  // below 10^18
        bool roundUp = false;
        if (digits >= limit) {
            // The estimate was one low (about a third of all values): one digit too many. Dropping it
            // rounds on that digit and the remainder, without a second multiplication.
            const std::uint64_t kept = digits / 10;
            const std::uint64_t dropped = digits - kept * 10;
            digits = kept;
            ++decimalExponent;
            roundUp = dropped > 5 || (dropped == 5 && (remainder != 0 || (digits & 1) != 0));
        } else {
            const Wide half = Wide{1} << (shift - 1);
            roundUp = remainder > half || (remainder == half && (digits & 1) != 0);
        }
        digits += roundUp ? 1 : 0;
        if (digits == limit) {  // rounding carried into a new digit: 99..95 -> 100..0
            digits = lowest;
            ++decimalExponent;
        }
        int count = precision;
        // Most numbers end in a digit other than 0: then nothing is stripped, one test tells so and
        // the digits are written at their full count, known here.
        if (digits % 10 != 0) {
            WriteDigits(decimal.digits, digits, precision);
        } else {
            while (digits % 100000000 == 0) {
                digits /= 100000000;
                count -= 8;
            }
            if (digits % 10000 == 0) {
                digits /= 10000;
                count -= 4;
            }
            if (digits % 100 == 0) {
                digits /= 100;
                count -= 2;
            }
            if (digits % 10 == 0) {
                digits /= 10;
                count -= 1;
            }
            WriteDigits(decimal.digits, digits, count);
        }
        decimal.negative = value < 0;
        decimal.count = count;
        decimal.exponent = decimalExponent;
        return true;
    }
    return false;
}

// Lays out significant digits in general notation for a format of `precision` digits at `p` (room for
// RecordJsonWriter::NumberRoom characters); returns the end.
template <int precision> char* Layout(char* p, const Decimal& d) {
    // The digits and zeros go in fixed-size moves (24 or 16 bytes, more than any count here) and the
    // pointer then advances by the real count: the room after `p` and the digits' own array are large
    // enough, and the bytes beyond the count are overwritten or lie past the end.
    if (d.negative) *p++ = '-';
    const auto count = static_cast<std::size_t>(d.count);
    if (d.exponent < -4 || d.exponent >= precision) {
        *p++ = d.digits[0];
        if (count > 1) {
            *p++ = '.';
            std::memcpy(p, d.digits + 1, 16);
            p += count - 1;
        }
        *p++ = 'E';
        *p++ = d.exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(d.exponent);
        if (magnitude < 10) *p++ = '0';
        p = std::to_chars(p, p + 8, magnitude).ptr;
    } else if (d.exponent >= 0) {
        const auto integerDigits = static_cast<std::size_t>(d.exponent + 1);
        if (count <= integerDigits) {
            std::memcpy(p, d.digits, 24);
            p += count;
            std::memset(p, '0', 24);
            p += integerDigits - count;
        } else {
            std::memcpy(p, d.digits, 24);
            p += integerDigits;
            *p++ = '.';
            std::memcpy(p, d.digits + integerDigits, 16);
            p += count - integerDigits;
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        const auto zeros = static_cast<std::size_t>(-d.exponent - 1);
        std::memcpy(p, "0000", 4);
        p += zeros;
        std::memcpy(p, d.digits, 24);
        p += count;
    }
    return p;
}

// General notation with a fixed number of significant digits (9 for float, 17 for double); see the
// header for the rules. Exact integer rounding covers the usual magnitudes; the library's
// fixed-precision conversion, which also rounds correctly, covers the rest.
template <int digits, class F> char* FormatGeneral(char* p, F value) {
    if (std::isnan(value)) {
        std::memcpy(p, "\"NaN\"", 5);
        return p + 5;
    }
    if (std::isinf(value)) {
        if (value > 0) {
            std::memcpy(p, "\"Infinity\"", 10);
            return p + 10;
        }
        std::memcpy(p, "\"-Infinity\"", 11);
        return p + 11;
    }
    if (value == 0) {
        // Both zeros are written "0": JSON readers take "-0" for the integer 0 anyway, so the sign
        // would not survive a round trip, and no record field gives it a meaning.
        *p = '0';
        return p + 1;
    }
    Decimal decimal;
    if (!RoundExactly<digits>(static_cast<double>(value), decimal)) {
        char buffer[64];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
        decimal = SplitScientific(buffer, result.ptr);
    }
    return Layout<digits>(p, decimal);
}

}  // namespace

char* RecordJsonWriter::FormatFloat(char* at, float value) { return FormatGeneral<9>(at, value); }

char* RecordJsonWriter::FormatDouble(char* at, double value) { return FormatGeneral<17>(at, value); }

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

void RecordJsonWriter::AppendFloat(std::string& out, float value) {
    char text[NumberRoom];
    out.append(text, static_cast<std::size_t>(FormatFloat(text, value) - text));
}

void RecordJsonWriter::AppendDouble(std::string& out, double value) {
    char text[NumberRoom];
    out.append(text, static_cast<std::size_t>(FormatDouble(text, value) - text));
}

void RecordJsonWriter::AppendString(std::string& out, std::string_view text) {
    Engine::AppendJsonString(out, text, Engine::JsonCharacters::Ascii);
}

}  // namespace Tessel::Vela::Validation::Data
