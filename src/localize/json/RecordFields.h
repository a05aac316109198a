// RecordFields: how a record type tells the record JSON form which fields it has.
//
// A record declares its written fields once, in declaration order, with a static field visitor:
//
//     struct Location {
//         double latitude = 0;
//         double longitude = 0;
//         template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
//             visit("latitude", self.latitude);
//             visit("longitude", self.longitude);
//         }
//     };
//
// `Self` is the record or the const record: the writer visits a const record and reads the fields, the
// reader visits a mutable one and fills them. Computed properties and static state are simply not
// visited. A type that cannot carry the member (a type of another layer) specialises RecordFields<T>
// with a static Visit(Self&, Visitor&) instead.
//
// Enumerations are written by member name; an enumeration type takes part by specialising EnumNames<E>
// (the known ones are in localize/json/KnownEnums.h).
//
// Thread affinity: none; these are compile-time descriptions.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

namespace Tessel::Vela::Validation::Data {

// The field list of a record type. The default forwards to the record's own static VisitFields.
template <class T> struct RecordFields {
    template <class Self, class Visitor> static void Visit(Self& self, Visitor& visit) { T::VisitFields(self, visit); }
};

namespace RecordFieldsDetail {
struct ProbeVisitor {
    template <class Field> void operator()(std::string_view, Field&) {}
};
}  // namespace RecordFieldsDetail

// True for types the record JSON form writes as a record ("{...}").
template <class T>
concept Record = std::is_class_v<T> && requires(T& record, RecordFieldsDetail::ProbeVisitor& visit) {
    RecordFields<T>::Visit(record, visit);
};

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
