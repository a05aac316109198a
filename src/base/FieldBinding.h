// FieldBinding: how a record type declares its fields, once, for every codec that reads or writes it.
//
// A record lists the members it carries, in declaration order, with a static field visitor:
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
// A derived record visits its base first (`Base::VisitFields(self, visit);`). `Self` is the record or
// the const record: a writer visits a const record and reads the fields, a reader visits a mutable one
// and fills them. Computed properties and static state are simply not visited.
//
// A type that cannot carry the member (a type of another layer) specialises FieldList<T> with a static
// Visit(Self&, Visitor&) instead. Codecs always go through FieldList<T>::Visit; each codec keeps its own
// rules for the member values.
//
// Thread affinity: none; these are compile-time descriptions.
#pragma once

#include <string_view>
#include <type_traits>

namespace Tessel::Vela {

// The field list of a record type. The default forwards to the record's own static VisitFields.
template <class T> struct FieldList {
    template <class Self, class Visitor>
    requires requires(Self& self, Visitor& visit) { T::VisitFields(self, visit); }
    static void Visit(Self& self, Visitor& visit) { T::VisitFields(self, visit); }
};

namespace FieldBindingDetail {
struct ProbeVisitor {
    template <class Field> void operator()(std::string_view, Field&) {}
};
}  // namespace FieldBindingDetail

// True for types that declare a field list: the codecs read and write them as objects.
template <class T>
concept FieldRecord = std::is_class_v<T> && requires(T& record, FieldBindingDetail::ProbeVisitor& visit) {
    FieldList<T>::Visit(record, visit);
};

}  // namespace Tessel::Vela
