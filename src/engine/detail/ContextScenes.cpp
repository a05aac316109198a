// Scenes: the registry of builders and the load between frame steps.
#include "engine/detail/EngineContext.h"

#include "base/Log.h"

namespace Tessel::Engine::Detail {

void EngineContext::RegisterScene(std::string name, SceneManager::Builder builder) {
    // Registering a name again replaces its builder.
    scenes.insert_or_assign(std::move(name), std::move(builder));
}

bool EngineContext::IsSceneRegistered(std::string_view name) const { return scenes.find(name) != scenes.end(); }

std::vector<std::string> EngineContext::SceneNames() const {
    std::vector<std::string> names;
    names.reserve(scenes.size());
    // The map is ordered, so the names come out sorted.
    for (const auto& [name, builder] : scenes) {
        names.push_back(name);
    }
    return names;
}

void EngineContext::ApplySceneLoad() {
    if (!pendingScene) {
        return;
    }
    const std::string name = std::move(*pendingScene);
    // The request is cleared before any callback runs, so a load requested by an OnDestroy, the
    // builder or a loaded handler stays pending for a later call instead of being wiped here.
    pendingScene.reset();
    auto scene = scenes.find(name);
    if (scene == scenes.end()) {
        Log::Error("Scene '{}' was unregistered before it could load; the current scene stays", name);
        return;
    }
    // The roots are collected first, so that none is destroyed while the root list is being
    // walked.
    std::vector<GameObject*> doomed;
    for (const auto& root : rootObjects.items()) {
        if (!root->keepOnLoad) {
            doomed.push_back(root.get());
        }
    }
    for (GameObject* root : doomed) {
        DestroyObjectNow(root);
    }
    // Destroys still queued are carried out before the builder adds new objects.
    DrainDestroys();
    // Set ahead of the builder, which thus sees the new scene name and a level time counting from
    // zero.
    activeSceneName = name;
    frameClock.MarkLevelLoad();
    const SceneManager::Builder builder = scene->second;  // the builder may re-register scenes
    if (builder) {
        try {
            builder();
        } catch (const std::exception& error) {
            Log::Error("Building scene '{}' failed: {}", name, error.what());
        } catch (...) {
            Log::Error("Building scene '{}' failed with an unknown exception", name);
        }
    }
    // Reached even when the builder threw: the scene stays active with whatever was built, and the
    // event is still raised.
    Log::Info("Scene '{}' loaded", name);
    try {
        sceneLoadedEvent.Raise(activeSceneName);
    } catch (const std::exception& error) {
        Log::Error("A scene-loaded handler of '{}' threw: {}", name, error.what());
    }
}

}  // namespace Tessel::Engine::Detail
