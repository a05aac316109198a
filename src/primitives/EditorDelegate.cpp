#include "primitives/EditorDelegate.h"

#include "engine/platform/Application.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/render/Material.h"

namespace Tessel::Vela {
namespace {

struct EditorState {
    std::shared_ptr<EditorServices> services;
    Engine::Ref<Engine::GameObject> selection;
};

// The function-local static is built on first use, so callers don't depend on the initialisation
// order of other globals.
EditorState& State() {
    static EditorState state;
    return state;
}

// A queued reply is used once. With true queued, the first dialog gets true and the next gets the
// fallback, false. A queued empty optional is also consumed, so to the caller it looks the same as
// an empty queue.
template <class T> T TakeFront(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}

}  // namespace

Tessel::Optional<std::string> EditorServices::OpenFilePanel(const std::string& title, const std::string&,
                                                            const std::string& extension) {
    // The request is recorded before a reply is taken, so it can be read back even when no reply
    // was queued.
    lastFilePanelTitle = title;
    lastFilePanelExtension = extension;
    return TakeFront(filePanelReplies, Tessel::Optional<std::string>());
}

bool EditorServices::DisplayDialog(const std::string&, const std::string&, const std::string&, const std::string&,
                                   const std::string&) {
    return TakeFront(dialogReplies, false);
}

Tessel::Optional<std::shared_ptr<Engine::Material>> EditorServices::LoadMaterialAtPath(const std::string& path) {
    auto found = materials.find(path);
    if (found == materials.end()) return {};
    // The factory runs on every load, so whether two loads share one material is up to it. A null
    // result converts to an empty optional, just like an unknown path.
    return found->second();
}

void EditorServices::RegisterMaterial(const std::string& path,
                                      std::function<std::shared_ptr<Engine::Material>()> make) {
    materials[path] = std::move(make);
}

void EditorServices::SetHiddenInSceneView(Engine::GameObject* object, bool includeChildren) {
    if (object == nullptr) return;
    hiddenInSceneView.insert(object->GetInstanceID());
    if (!includeChildren) return;
    // The call is virtual, so an override also sees each descendant. Only children present now are
    // reached; ones attached later are not marked.
    for (Engine::GameObject* child : object->children()) SetHiddenInSceneView(child, true);
}

void EditorServices::SetHiddenInHierarchy(Engine::GameObject* object) {
    if (object != nullptr) hiddenInHierarchy.insert(object->GetInstanceID());
}

void EditorServices::SetHiddenInInspector(Engine::Component* component) {
    if (component != nullptr) hiddenInInspector.insert(component->GetInstanceID());
}

bool EditorServices::IsHiddenInSceneView(const Engine::GameObject* object) const {
    return object != nullptr && hiddenInSceneView.contains(object->GetInstanceID());
}
bool EditorServices::IsHiddenInHierarchy(const Engine::GameObject* object) const {
    return object != nullptr && hiddenInHierarchy.contains(object->GetInstanceID());
}
bool EditorServices::IsHiddenInInspector(const Engine::Component* component) const {
    return component != nullptr && hiddenInInspector.contains(component->GetInstanceID());
}

void EditorDelegate::Install(std::shared_ptr<EditorServices> services) { State().services = std::move(services); }

// The pointer is borrowed: Install() can release the object behind it, so fetch it anew for each
// use. The platform is checked on every call.
EditorServices* EditorDelegate::Services() {
    return Engine::Application::isEditor() ? State().services.get() : nullptr;
}

Tessel::Optional<std::string> EditorDelegate::OpenFilePanel(const std::string& title, const std::string& directory,
                                                            const std::string& extension) {
    EditorServices* services = Services();
    return services ? services->OpenFilePanel(title, directory, extension) : Tessel::Optional<std::string>();
}

bool EditorDelegate::DisplayDialog(const std::string& title, const std::string& message, const std::string& ok,
                                   const std::string& cancel) {
    return DisplayDialog(title, message, ok, cancel, {});
}

bool EditorDelegate::DisplayDialog(const std::string& title, const std::string& message, const std::string& ok,
                                   const std::string& cancel, const std::string& alt) {
    EditorServices* services = Services();
    // The null test comes first, so without services the answer is false and nothing is
    // dereferenced.
    return services != nullptr && services->DisplayDialog(title, message, ok, cancel, alt);
}

Tessel::Optional<std::shared_ptr<Engine::Material>> EditorDelegate::LoadMaterialAtPath(const std::string& path) {
    EditorServices* services = Services();
    return services ? services->LoadMaterialAtPath(path) : Tessel::Optional<std::shared_ptr<Engine::Material>>();
}

void EditorDelegate::SetHiddenInSceneView(Engine::GameObject* object, bool includeChildren) {
    if (EditorServices* services = Services()) services->SetHiddenInSceneView(object, includeChildren);
}

void EditorDelegate::SetHiddenInHierarchy(Engine::GameObject* object) {
    if (EditorServices* services = Services()) services->SetHiddenInHierarchy(object);
}

void EditorDelegate::SetHiddenInInspector(Engine::Component* component) {
    if (EditorServices* services = Services()) services->SetHiddenInInspector(component);
}

void EditorDelegate::DestroyObjectImmediate(Engine::GameObject* object) {
    if (object != nullptr) Engine::DestroyImmediate(object);
}

Engine::Ref<Engine::GameObject> EditorDelegate::activeSelection() { return State().selection; }

void EditorDelegate::SetActiveSelection(Engine::GameObject* object) { State().selection = object; }

}  // namespace Tessel::Vela
