// Version: a version number of two to four dot-separated non-negative decimal components
// (major.minor[.build[.revision]]), as annotation documents carry it in "version" and extension
// declarations in their version fields. Build and revision are -1 when undefined; the text form
// leaves undefined components out, so Version(0, 5) is "0.5". A value type; no thread affinity.
#pragma once

#include "primitives/Optional.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Tessel::Vela::Tva {

struct Version {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Build = -1;
    std::int32_t Revision = -1;

    constexpr Version() = default;
    constexpr Version(std::int32_t major, std::int32_t minor, std::int32_t build = -1, std::int32_t revision = -1)
        : Major(major), Minor(minor), Build(build), Revision(revision) {}

    // Parses "0.5", "0.5.2", "1.2.3.4". Each component is a decimal number from 0 to 2147483647 and may
    // carry surrounding white space and a sign (as long as its value is not negative). Empty when the
    // text is not such a version.
    static Optional<Version> Parse(std::string_view text);

    std::string ToString() const;

    friend bool operator==(const Version&, const Version&) = default;
};

}  // namespace Tessel::Vela::Tva
