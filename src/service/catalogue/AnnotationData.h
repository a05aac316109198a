// AnnotationData: one annotation set of a localization service — its id and name, the address of
// its annotation document and of an optional companion file. A plain value.
#pragma once

#include <string>

namespace Tessel::Vela::Service {

struct AnnotationData {
    std::string ID;
    std::string Name;
    std::string TvaUrl;
    std::string MetaUrl;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("id", self.ID);
        visit("name", self.Name);
        visit("tvaUrl", self.TvaUrl);
        visit("metaUrl", self.MetaUrl);
    }
    bool operator==(const AnnotationData&) const = default;
};

}  // namespace Tessel::Vela::Service
