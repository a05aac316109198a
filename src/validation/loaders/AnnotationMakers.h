// The callbacks through which the annotation loaders get the visible objects of annotations and routes.
// The loaders decide where an object goes, never what it looks like.
//
//   BoxMaker    (0.3, 0.4)  annotation name → a new scene object for a box annotation, named by the maker
//   NodeMaker   (0.5)       name, geometry, feature type (empty when none) → a new scene object of a node
//   RouteMaker  (0.5)       is-directed → a new scene object of a navigation route; an empty RouteMaker
//                           means routes are not loaded
//
// A maker returns an object it created as a root object (or anywhere; the loader re-parents it) and
// must not return nullptr. Called on the main thread, during the load.
#pragma once

#include "mapscene/GeometryType.h"
#include "primitives/Optional.h"

#include <functional>
#include <string>

namespace Tessel::Engine {
class GameObject;
}

namespace Tessel::Vela::Validation {

using BoxMaker = std::function<Engine::GameObject*(const std::string& name)>;
using NodeMaker = std::function<Engine::GameObject*(const std::string& name, MapScene::GeometryType geometry,
                                                    const Optional<std::string>& featureType)>;
using RouteMaker = std::function<Engine::GameObject*(bool isDirected)>;

}  // namespace Tessel::Vela::Validation
