// Guid: a 128-bit identifier of blocks and annotations in annotation documents.
//
// Written as 8-4-4-4-12 lower-case hexadecimal with hyphens ("d0c0a1b2-..."). Parsing accepts the
// usual textual forms, in either case and with surrounding white space:
//   N  32 hexadecimal digits                      D  8-4-4-4-12 with hyphens
//   B  {8-4-4-4-12}                               P  (8-4-4-4-12)
//   X  {0xXXXXXXXX,0xXXXX,0xXXXX,{0xXX,0xXX,0xXX,0xXX,0xXX,0xXX,0xXX,0xXX}}
// The bytes are kept in the order their digits are written, so text -> Guid -> text is the identity
// (up to case and form). A value type; no thread affinity.
#pragma once

#include "primitives/Optional.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tessel::Vela::Tva {

class Guid {
public:
    constexpr Guid() = default;
    explicit constexpr Guid(const std::array<std::uint8_t, 16>& bytes) : bytes(bytes) {}

    // The Guid of a text in one of the forms above; empty when the text is none of them.
    static Optional<Guid> Parse(std::string_view text);

    // Lower-case 8-4-4-4-12 form.
    std::string ToString() const;
    // Appends the lower-case 8-4-4-4-12 form (36 characters) to `out`.
    void AppendTo(std::string& out) const;

    bool IsEmpty() const { return *this == Guid(); }
    const std::array<std::uint8_t, 16>& Bytes() const { return bytes; }
    std::int32_t GetHashCode() const;

    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;

private:
    std::array<std::uint8_t, 16> bytes{};
};

}  // namespace Tessel::Vela::Tva

template <> struct std::hash<Tessel::Vela::Tva::Guid> {
    std::size_t operator()(const Tessel::Vela::Tva::Guid& guid) const noexcept;
};
