#include "engine/SceneManager.h"

#include "engine/Log.h"
#include "engine/detail/EngineContext.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace Tessel::Engine {

using Detail::Context;

void SceneManager::RegisterScene(std::string name, Builder builder) {
    Detail::RequireMainThread("SceneManager::RegisterScene");
    Context().scenes.insert_or_assign(std::move(name), std::move(builder));
}

bool SceneManager::IsSceneRegistered(std::string_view name) {
    const auto& scenes = Context().scenes;
    return scenes.find(name) != scenes.end();
}

std::vector<std::string> SceneManager::RegisteredScenes() {
    std::vector<std::string> names;
    for (const auto& [name, builder] : Context().scenes) {
        names.push_back(name);
    }
    return names;
}

bool SceneManager::LoadScene(std::string_view name) {
    Detail::RequireMainThread("SceneManager::LoadScene");
    if (!IsSceneRegistered(name)) {
        Log::Error("Scene '{}' cannot be loaded: it is not registered (registered: {})", name,
                   fmt::join(RegisteredScenes(), ", "));
        return false;
    }
    Context().pendingScene = std::string(name);
    return true;
}

bool SceneManager::LoadPending() { return Context().pendingScene.has_value(); }

const std::string& SceneManager::ActiveSceneName() { return Context().activeScene; }

Event<const std::string&>& SceneManager::SceneLoaded() { return Context().sceneLoaded; }

}  // namespace Tessel::Engine
