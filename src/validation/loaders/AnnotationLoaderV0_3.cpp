#include "validation/loaders/AnnotationLoaderV0_3.h"

#include "base/Log.h"
#include "mapscene/BlockHolder.h"
#include "validation/loaders/BoxAnnotationPlacement.h"

#include <variant>

namespace Tessel::Vela::Validation {

void AnnotationLoaderV0_3::LoadTva(const Tva::v0_3::Tva& tva, MapScene::BlockHolder& holder, const BoxMaker& maker) {
    for (const Tva::v0_3::Block& block : tva.blocks) {
        holder.Hold({.ID = block.id.ToString(), .Timestamp = block.timestamp}, MapScene::LocalTransform{});
    }
    for (const Tva::v0_3::Annotation& annotation : tva.annotations) {
        if (std::holds_alternative<Tva::WorldParent>(annotation.parent)) {
            Engine::Log::Error("ignore annotation {0}/{1}: world parent from tva 0.3 is not supported any more",
                               annotation.name, annotation.id.ToString());
            continue;
        }
        const auto* parent = std::get_if<Tva::BlockParent>(&annotation.parent);
        // Reached with a null parent only when the annotation has none, which is no error and so
        // is not logged.
        if (parent == nullptr) continue;
        // The block is looked up before the maker runs, so a bad parent leaves no stray object behind.
        MapScene::BlockController* block = holder.GetBlock(parent->id.ToString());
        PlaceBoxAnnotation(maker, annotation.name, annotation.id, annotation.transform, *block);
    }
}

}  // namespace Tessel::Vela::Validation
