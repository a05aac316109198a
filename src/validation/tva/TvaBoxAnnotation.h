// The annotation of version 0.3 and 0.4 documents: a box placed relative to its parent, whose kinds
// differ between the two versions (v0_3::Parent, v0_4::Parent). Each version names its instance
// Annotation. Field names are the JSON keys; the encoder writes them in declaration order. A parent
// or transform of JSON null (or a missing key) is std::monostate / std::nullopt. Plain values; no
// thread affinity.
#pragma once

#include "validation/tva/ITva.h"
#include "validation/tva/TvaRecords.h"

#include <optional>
#include <string>
#include <vector>

namespace Tessel::Vela::Tva {

template <class ParentT> class BoxAnnotation : public IAnnotation {
public:
    Guid id;
    std::string name;
    std::string timestamp;
    std::string geometry;  // shape name
    ParentT parent;
    std::optional<Transform> transform;  // pose relative to the parent

    Guid GetID() const override { return id; }
    friend bool operator==(const BoxAnnotation&, const BoxAnnotation&) = default;
};

// A list of such annotations as ITva::GetAnnotations gives it.
template <class ParentT>
std::vector<const IAnnotation*> ListAnnotations(const std::vector<BoxAnnotation<ParentT>>& annotations) {
    std::vector<const IAnnotation*> result;
    result.reserve(annotations.size());
    for (const auto& annotation : annotations) result.push_back(&annotation);
    return result;
}

}  // namespace Tessel::Vela::Tva
