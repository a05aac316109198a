// The step the 0.3 and 0.4 loaders share: make a box annotation's object with the maker, name it,
// mark it with an AnnotationNode carrying only the annotation's id, and place it under a block.
// Main thread.
#pragma once

#include "validation/loaders/AnnotationMakers.h"
#include "validation/tva/TvaRecords.h"

#include <optional>
#include <string>

namespace Tessel::MapScene {
class BlockController;
}

namespace Tessel::Vela::Validation {

void PlaceBoxAnnotation(const BoxMaker& maker, const std::string& name, const Tva::Guid& id,
                        const std::optional<Tva::Transform>& transform, MapScene::BlockController& block);

// The maker's object; AnnotationLoadError ("... for <kind> <id>") when the maker returned none.
Engine::GameObject* RequireMadeObject(Engine::GameObject* object, const char* kind, const std::string& id);

}  // namespace Tessel::Vela::Validation
