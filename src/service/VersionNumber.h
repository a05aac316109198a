// VersionNumber: a dotted version of two to four non-negative components (major.minor[.build
// [.revision]]), compared component by component. A component that the text does not have is -1, so
// it counts lower than 0: 3.0 < 3.0.0. A plain value.
#pragma once

#include "primitives/Optional.h"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tessel::Vela::Service {

struct VersionNumber {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Build = -1;
    std::int32_t Revision = -1;

    constexpr VersionNumber() = default;
    constexpr VersionNumber(std::int32_t major, std::int32_t minor) : Major(major), Minor(minor) {}
    constexpr VersionNumber(std::int32_t major, std::int32_t minor, std::int32_t build)
        : Major(major), Minor(minor), Build(build) {}
    constexpr VersionNumber(std::int32_t major, std::int32_t minor, std::int32_t build, std::int32_t revision)
        : Major(major), Minor(minor), Build(build), Revision(revision) {}

    // "1.2", "1.2.3" or "1.2.3.4": decimal digits only, each component within 32-bit range.
    static Optional<VersionNumber> TryParse(std::string_view text);

    // The components the version has, joined by ".".
    std::string ToString() const;

    friend constexpr auto operator<=>(const VersionNumber&, const VersionNumber&) = default;
    friend constexpr bool operator==(const VersionNumber&, const VersionNumber&) = default;
};

// The major number of an API version text: the first component of a dotted version, or the value of
// a bare decimal number such as "3"; empty for anything else.
Optional<std::int32_t> ApiMajorVersion(std::string_view text);

}  // namespace Tessel::Vela::Service
