// MapSceneError: the error the scene library raises when asked for something it does not hold (a
// block id that is not held, a geographic placement under a root without a location). Callers such
// as the annotation loaders let it reach their own caller.
#pragma once

#include <stdexcept>

namespace Tessel::MapScene {

class MapSceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Tessel::MapScene
