// EnumNames: how an enumeration takes part in the record JSON form, which writes it by member name.
// An enumeration type takes part by specialising EnumNames<E> (the known ones are in
// localize/json/KnownEnums.h). Records declare their fields through base/FieldBinding.h.
//
// Thread affinity: none; these are compile-time descriptions.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

namespace Tessel::Vela::Validation::Data {

// Names of the members of an enumeration. A specialisation provides
//     static std::string_view Name(E value);               // empty for a value without a member
//     static std::optional<E> Parse(std::string_view name); // exact, case-sensitive
template <class E> struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E value, std::string_view name) {
    { EnumNames<E>::Name(value) } -> std::convertible_to<std::string_view>;
    { EnumNames<E>::Parse(name) } -> std::same_as<std::optional<E>>;
};

}  // namespace Tessel::Vela::Validation::Data
