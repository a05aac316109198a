#include "engine/scene/GameObject.h"

#include "engine/scene/FrameLoop.h"
#include "engine/detail/EngineContext.h"

#include <fmt/format.h>

namespace Tessel::Engine {

using Detail::Context;
using Detail::RequireMainThread;

GameObject::GameObject(std::string name) : Object(WithPartner{}), objectName(std::move(name)), transformData(this) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    RequireMainThread("GameObject::Create");
    VELA_ENGINE_REQUIRE(parent == nullptr || !parent->destroying,
                        fmt::format("GameObject::Create(\"{}\") under '{}', which is being destroyed; create it "
                                    "elsewhere or before the parent is destroyed",
                                    name, parent->name()));
    Owned owned(new GameObject(std::move(name)));
    GameObject* object = owned.get();
    object->transformData.parentTransform = parent ? parent->transform() : nullptr;
    object->activeInTree = parent == nullptr || parent->activeInTree;
    Context().SiblingsOf(object).Append(std::move(owned));
    return object;
}

void GameObject::SetActive(bool value) {
    RequireMainThread("GameObject::SetActive");
    if (activeFlag == value) {
        return;
    }
    activeFlag = value;
    Context().Activate(this);
}

GameObject* GameObject::parent() const {
    return transformData.parentTransform ? transformData.parentTransform->gameObject() : nullptr;
}

std::vector<GameObject*> GameObject::children() const {
    std::vector<GameObject*> result;
    result.reserve(childObjects.size());
    for (const auto& child : childObjects.items()) {
        result.push_back(child.get());
    }
    return result;
}

GameObject* GameObject::GetChild(int index) const {
    VELA_ENGINE_REQUIRE(index >= 0 && index < childCount(),
                        fmt::format("GetChild({}) on '{}', which has {} children; check childCount() first", index,
                                    objectName, childCount()));
    return childObjects.items()[static_cast<std::size_t>(index)].get();
}

GameObject* GameObject::FindChild(std::string_view childName, bool includeInactive) const {
    for (const auto& child : childObjects.items()) {
        if (!includeInactive && !child->activeInTree) {
            continue;
        }
        if (child->objectName == childName) {
            return child.get();
        }
        if (GameObject* found = child->FindChild(childName, includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

std::vector<Component*> GameObject::components() const {
    std::vector<Component*> result;
    result.reserve(componentList.size());
    for (const auto& component : componentList) {
        result.push_back(component.get());
    }
    return result;
}

void GameObject::DontDestroyOnLoad() { transformData.root()->gameObject()->keepOnLoad = true; }

bool GameObject::dontDestroyOnLoad() const { return transformData.root()->gameObject()->keepOnLoad; }

bool GameObject::destroyPending() const {
    for (const GameObject* object = this; object != nullptr; object = object->parent()) {
        if (object->destroyQueued || object->destroying) {
            return true;
        }
    }
    return false;
}

std::vector<GameObject*> GameObject::RootObjects() {
    const auto& roots = Context().roots().items();
    std::vector<GameObject*> result;
    result.reserve(roots.size());
    for (const auto& root : roots) {
        result.push_back(root.get());
    }
    return result;
}

GameObject* GameObject::Find(std::string_view name) {
    for (const auto& root : Context().roots().items()) {
        if (!root->activeInTree) {
            continue;
        }
        if (root->objectName == name) {
            return root.get();
        }
        if (GameObject* found = root->FindChild(name, false)) {
            return found;
        }
    }
    return nullptr;
}

void GameObject::PrepareAddComponent() const {
    RequireMainThread("GameObject::AddComponent");
    VELA_ENGINE_REQUIRE(!destroying, fmt::format("AddComponent on '{}', which is being destroyed; add components "
                                                 "before destroying the object, or to another object",
                                                 objectName));
}

void GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    componentList.push_back(std::move(component));
    if (activeInTree) {
        Context().EnableComponent(raw);
    }
}

void Destroy(GameObject* object) {
    if (object == nullptr) {
        return;
    }
    RequireMainThread("Destroy");
    if (!object->alive() || object->destroyQueued || object->destroying) {
        return;
    }
    Context().QueueDestroy(object);
}

void Destroy(Component* component) {
    if (component == nullptr) {
        return;
    }
    RequireMainThread("Destroy");
    if (!component->alive() || component->destroyQueued || component->destroyStarted) {
        return;
    }
    Context().QueueDestroy(component);
}

namespace {
void RequireOutsideFrame(const char* operation) {
    const auto& context = Context();
    VELA_ENGINE_REQUIRE(!context.inFrame() && !context.insideActivation(),
                        fmt::format("{} inside a frame step or an activation callback would free objects that "
                                    "the engine is walking; use Destroy(), which takes effect at the end of "
                                    "the frame",
                                    operation));
}
}  // namespace

void DestroyImmediate(GameObject* object) {
    if (object == nullptr) {
        return;
    }
    RequireMainThread("DestroyImmediate");
    RequireOutsideFrame("DestroyImmediate");
    Context().DestroyObjectNow(object);
}

void DestroyImmediate(Component* component) {
    if (component == nullptr) {
        return;
    }
    RequireMainThread("DestroyImmediate");
    RequireOutsideFrame("DestroyImmediate");
    Context().DestroyComponentNow(component);
}

}  // namespace Tessel::Engine
