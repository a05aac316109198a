// Prefab: a template of a hierarchy ("set in the scene"), kept as a function that builds a fresh
// copy each time it is instantiated. The builder creates the root under the parent it is given and
// returns it:
//
//   Prefab row("RowTemplate", [](GameObject* parent) {
//       GameObject* root = GameObject::Create("RowTemplate", parent);
//       GameObject::Create("Label", root)->AddComponent<Text>();
//       return root;
//   });
//   GameObject* copy = row.Instantiate(listContent);   // local pose as built, last sibling
//
// A builder that creates its root elsewhere is re-parented under `parent` keeping the local pose.
// A builder may leave its root inactive (templates often are); the caller activates the copy.
//
// Ownership: a Prefab owns only its builder; copies belong to the tree. Cheap to copy.
// Thread affinity: main thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace Tessel::Engine {

class GameObject;

class Prefab {
public:
    using Builder = std::function<GameObject*(GameObject* parent)>;

    Prefab() = default;
    Prefab(std::string name, Builder builder) : prefabName(std::move(name)), build(std::move(builder)) {}

    // False for a default-constructed (unset) template.
    bool valid() const { return static_cast<bool>(build); }
    explicit operator bool() const { return valid(); }
    const std::string& name() const { return prefabName; }

    // Builds a fresh copy under `parent` (nullptr: a root object). An unset template, or a builder
    // returning nullptr, is a contract violation.
    GameObject* Instantiate(GameObject* parent = nullptr) const;

    // Instantiates and returns the root's component T (nullptr when the root has none).
    template <typename T> T* InstantiateWith(GameObject* parent = nullptr) const;

private:
    std::string prefabName;
    Builder build;
};

}  // namespace Tessel::Engine

#include "engine/scene/GameObject.h"

namespace Tessel::Engine {
template <typename T> T* Prefab::InstantiateWith(GameObject* parent) const {
    return Instantiate(parent)->GetComponent<T>();
}
}  // namespace Tessel::Engine
