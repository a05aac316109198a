#include "validation/loaders/AnnotationLoaderV0_4.h"

#include "base/Log.h"
#include "mapscene/BlockHolder.h"
#include "validation/loaders/BoxAnnotationPlacement.h"

#include <variant>

namespace Tessel::Vela::Validation {

void AnnotationLoaderV0_4::LoadTva(const Tva::v0_4::Tva& tva, MapScene::BlockHolder& holder, const BoxMaker& maker) {
    for (const Tva::v0_4::Annotation& annotation : tva.annotations) {
        // Without this branch a world parent would still be skipped by the null check below, but
        // silently; it exists for the log line.
        if (std::holds_alternative<Tva::WorldParent>(annotation.parent)) {
            Engine::Log::Error("ignore annotation {0}/{1}: world parent from tva 0.4 is not supported any more",
                               annotation.name, annotation.id.ToString());
            continue;
        }
        const auto* parent = std::get_if<Tva::v0_4::MapParent>(&annotation.parent);
        if (parent == nullptr) continue;
        // Annotations of one map share its block; each of them puts the block back at the identity.
        MapScene::BlockController* block =
            holder.Hold({.ID = parent->id.ToString(), .Timestamp = parent->timestamp}, MapScene::LocalTransform{});
        PlaceBoxAnnotation(maker, annotation.name, annotation.id, annotation.transform, *block);
    }
}

}  // namespace Tessel::Vela::Validation
