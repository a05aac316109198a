// AnnotationLoadError: raised by an annotation loader when a document cannot be placed further (a
// route relationship with fewer than two members, a rotation that is not one, a maker that returned no
// object). Scene-library
// refusals (a block parent that is not held, a world parent while the block root has no location)
// arrive as MapScene::MapSceneError. Either way the load stops at that annotation and everything
// placed before it stays in the scene.
#pragma once

#include <stdexcept>

namespace Tessel::Vela::Validation {

class AnnotationLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Tessel::Vela::Validation
