// VersionNumber: the one version type: a dotted version of two to four non-negative components
// (major.minor[.build[.revision]]), compared component by component. A component that the text does
// not have is -1, so it counts lower than 0: 3.0 < 3.0.0; the text form leaves it out, so
// VersionNumber(0, 5) is "0.5". The service client reads the strict form (TryParse), annotation
// documents the lenient one their readers have always accepted (ParseLenient). A plain value.
#pragma once

#include "primitives/Optional.h"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tessel::Vela {

struct VersionNumber {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Build = -1;
    std::int32_t Revision = -1;

    constexpr VersionNumber() = default;
    constexpr VersionNumber(std::int32_t major, std::int32_t minor, std::int32_t build = -1, std::int32_t revision = -1)
        : Major(major), Minor(minor), Build(build), Revision(revision) {}

    // "1.2", "1.2.3" or "1.2.3.4": decimal digits only, each component within 32-bit range.
    static Optional<VersionNumber> TryParse(std::string_view text);
    // The same shape, each component a decimal number from 0 to 2147483647 that may carry surrounding
    // white space and a sign (as long as its value is not negative): " 0 . +5" is 0.5.
    static Optional<VersionNumber> ParseLenient(std::string_view text);

    // The components the version has, joined by ".".
    std::string ToString() const;

    friend constexpr auto operator<=>(const VersionNumber&, const VersionNumber&) = default;
    friend constexpr bool operator==(const VersionNumber&, const VersionNumber&) = default;
};

}  // namespace Tessel::Vela
