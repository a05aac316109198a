// EditorDelegate: the authoring editor's services as the tools call them, without testing the build
// type. On a device (any platform that is not an editor platform, or no editor services installed)
// they are inert: the file-open panel and asset loading answer none, dialogs answer false, hiding
// does nothing. Destroying through undo destroys at once and the active selection reads back what
// was written, in every build. (The editor's marking, undo steps and update registrations have no
// caller in the toolbox and are left out.)
//
// In the editor (Application::isEditor()) the calls go to the EditorServices the host installed: the
// desktop app draws the file-open panel and the modal dialog itself; headless hosts (tests, scripted
// runs) answer from queued replies. The base EditorServices keeps the asset table and what was hidden,
// so a host only overrides what it draws.
//
// Thread affinity: main thread.
#pragma once

#include "engine/scene/Ref.h"
#include "primitives/Optional.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace Tessel::Engine {
class Component;
class GameObject;
class Material;
}  // namespace Tessel::Engine

namespace Tessel::Vela {

class EditorServices {
public:
    virtual ~EditorServices() = default;

    // A path chosen by the user, or none when cancelled. Default: the next queued reply, else none.
    virtual Tessel::Optional<std::string> OpenFilePanel(const std::string& title, const std::string& directory,
                                                        const std::string& extension);
    // The user's answer (true: `ok`). Default: the next queued reply, else false.
    virtual bool DisplayDialog(const std::string& title, const std::string& message, const std::string& ok,
                               const std::string& cancel, const std::string& alt);

    // Asset loading by path from the table below; none for a path not in it.
    virtual Tessel::Optional<std::shared_ptr<Engine::Material>> LoadMaterialAtPath(const std::string& path);
    void RegisterMaterial(const std::string& path, std::function<std::shared_ptr<Engine::Material>()> make);

    // What the tools asked to hide (scene view, hierarchy, inspector), by instance id.
    virtual void SetHiddenInSceneView(Engine::GameObject* object, bool includeChildren);
    virtual void SetHiddenInHierarchy(Engine::GameObject* object);
    virtual void SetHiddenInInspector(Engine::Component* component);
    bool IsHiddenInSceneView(const Engine::GameObject* object) const;
    bool IsHiddenInHierarchy(const Engine::GameObject* object) const;
    bool IsHiddenInInspector(const Engine::Component* component) const;

    // Replies for hosts without a window: taken in order by the next panels and dialogs. A host that
    // draws its panels answers a queued file reply first (a scripted run's choice).
    void QueueFilePanelReply(Tessel::Optional<std::string> path) { filePanelReplies.push_back(std::move(path)); }
    bool HasFilePanelReply() const { return !filePanelReplies.empty(); }
    void QueueDialogReply(bool ok) { dialogReplies.push_back(ok); }

    // The last file-open panel asked for (title and extension), for hosts and tests.
    std::string lastFilePanelTitle, lastFilePanelExtension;

private:
    std::deque<Tessel::Optional<std::string>> filePanelReplies;
    std::deque<bool> dialogReplies;
    std::map<std::string, std::function<std::shared_ptr<Engine::Material>()>> materials;
    std::set<std::int64_t> hiddenInSceneView, hiddenInHierarchy, hiddenInInspector;
};

class EditorDelegate {
public:
    // Installs the editor's services (nullptr removes them). The host keeps no other reference needed.
    static void Install(std::shared_ptr<EditorServices> services);
    // The installed services when running in the editor; nullptr on a device.
    static EditorServices* Services();

    static Tessel::Optional<std::string> OpenFilePanel(const std::string& title, const std::string& directory,
                                                       const std::string& extension);
    static bool DisplayDialog(const std::string& title, const std::string& message, const std::string& ok,
                              const std::string& cancel);
    static bool DisplayDialog(const std::string& title, const std::string& message, const std::string& ok,
                              const std::string& cancel, const std::string& alt);
    static Tessel::Optional<std::shared_ptr<Engine::Material>> LoadMaterialAtPath(const std::string& path);

    static void SetHiddenInSceneView(Engine::GameObject* object, bool includeChildren);
    static void SetHiddenInHierarchy(Engine::GameObject* object);
    static void SetHiddenInInspector(Engine::Component* component);
    // Destroys at once, in every build.
    static void DestroyObjectImmediate(Engine::GameObject* object);

    static Engine::Ref<Engine::GameObject> activeSelection();
    static void SetActiveSelection(Engine::GameObject* object);
};

}  // namespace Tessel::Vela
