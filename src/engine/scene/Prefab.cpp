#include "engine/scene/Prefab.h"

#include "engine/scene/GameObject.h"

#include <fmt/format.h>

namespace Tessel::Engine {

GameObject* Prefab::Instantiate(GameObject* parent) const {
    VELA_ENGINE_REQUIRE(valid(), fmt::format("Instantiate of an unset template '{}'; give the Prefab a builder "
                                             "(or test valid() first)",
                                             prefabName));
    GameObject* root = build(parent);
    VELA_ENGINE_REQUIRE(root != nullptr, fmt::format("the builder of template '{}' returned no object; it must "
                                                     "return the root it created",
                                                     prefabName));
    if (root->parent() != parent) {
        root->transform()->SetParent(parent ? parent->transform() : nullptr, false);
    }
    return root;
}

}  // namespace Tessel::Engine
