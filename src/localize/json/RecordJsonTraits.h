// Type traits shared by the record JSON writer and reader: which C++ shapes stand for the value kinds
// of the record JSON form (optional, nullable reference, list, fixed array, dictionary).
// Thread affinity: none; compile-time only.
#pragma once

#include "localize/json/OrderedDictionary.h"
#include "primitives/Optional.h"

#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <vector>

namespace Tessel::Vela::Validation::Data::RecordJsonTraits {

// Tessel::Optional<T>: an empty one is left out of records and lists.
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<Tessel::Optional<T>> : std::true_type {};

// std::optional<T> stands for a reference that may be null: written as null when empty.
template <class T> struct IsNullable : std::false_type {};
template <class T> struct IsNullable<std::optional<T>> : std::true_type {};

template <class T> struct IsList : std::false_type {};
template <class T, class A> struct IsList<std::vector<T, A>> : std::true_type {};

template <class T> struct IsFixedArray : std::false_type {};
template <class T, std::size_t N> struct IsFixedArray<std::array<T, N>> : std::true_type {};

template <class T> struct IsDictionary : std::false_type {};
template <class T> struct IsDictionary<OrderedDictionary<T>> : std::true_type {};

}  // namespace Tessel::Vela::Validation::Data::RecordJsonTraits
