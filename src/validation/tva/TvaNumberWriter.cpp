#include "validation/tva/TvaNumberWriter.h"

#include "validation/tva/TvaError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace Tessel::Vela::Tva {
namespace {

bool ReadsBackThroughDouble(const char* first, const char* last, float value) {
    double read = 0;
    std::from_chars(first, last, read);
    return NarrowToFloat(read) == value;
}

// `precision` is the number of significant digits from which a whole part is written with an exponent.
template <class F> void AppendGeneral(std::string& out, F value, int precision) {
    if (!std::isfinite(value)) {
        throw TvaError(std::isnan(value) ? "Cannot write a number that is not finite: NaN"
                       : value > 0       ? "Cannot write a number that is not finite: Infinity"
                                         : "Cannot write a number that is not finite: -Infinity");
    }
    // Shortest round-trip digits in scientific form, such as "-1.2345e-05" or "0e+00".
    char scientific[48];
    const char* end =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    if constexpr (std::is_same_v<F, float>) {
        // Readers (ours included) take a float field as a double first and then round it to float. For
        // one float pair, +-7.038531e-26, the shortest text lands on the wrong float that way; a digit more
        // reads back right. An exhaustive check of all floats finds no other case, but checking every
        // value keeps this independent of that finding.
        for (int precision = 1; !ReadsBackThroughDouble(scientific, end, value) && precision <= 9; ++precision) {
            end = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific,
                                precision)
                      .ptr;
        }
    }
    const char* p = scientific;

    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[24];
    int digitCount = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') digits[digitCount++] = *p;
    }
    while (digitCount > 1 && digits[digitCount - 1] == '0') --digitCount;
    // p is at 'e', followed by a sign and the exponent's digits.
    const bool negativeExponent = p[1] == '-';
    int exponent = 0;
    for (const char* digit = p + 2; digit < end; ++digit) exponent = exponent * 10 + (*digit - '0');
    if (negativeExponent) exponent = -exponent;

    char text[64];
    int length = 0;
    if (negative) text[length++] = '-';
    if (exponent <= -5 || exponent >= precision) {
        text[length++] = digits[0];
        if (digitCount > 1) {
            text[length++] = '.';
            for (int i = 1; i < digitCount; ++i) text[length++] = digits[i];
        }
        text[length++] = 'E';
        text[length++] = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) text[length++] = '0';
        length = static_cast<int>(std::to_chars(text + length, text + sizeof text, magnitude).ptr - text);
    } else if (exponent < 0) {
        text[length++] = '0';
        text[length++] = '.';
        for (int i = -1; i > exponent; --i) text[length++] = '0';
        for (int i = 0; i < digitCount; ++i) text[length++] = digits[i];
    } else {
        const int wholeDigits = exponent + 1;
        for (int i = 0; i < wholeDigits; ++i) text[length++] = i < digitCount ? digits[i] : '0';
        if (digitCount > wholeDigits) {
            text[length++] = '.';
            for (int i = wholeDigits; i < digitCount; ++i) text[length++] = digits[i];
        }
    }
    out.append(text, static_cast<std::size_t>(length));
}

}  // namespace

void AppendFloat(std::string& out, float value) { AppendGeneral(out, value, 9); }
void AppendDouble(std::string& out, double value) { AppendGeneral(out, value, 17); }

std::string FloatText(float value) {
    std::string text;
    AppendFloat(text, value);
    return text;
}

std::string DoubleText(double value) {
    std::string text;
    AppendDouble(text, value);
    return text;
}

}  // namespace Tessel::Vela::Tva
