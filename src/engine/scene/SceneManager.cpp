#include "engine/scene/SceneManager.h"

#include "base/Log.h"
#include "engine/detail/EngineContext.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace Tessel::Engine {

using Detail::Context;

void SceneManager::RegisterScene(std::string name, Builder builder) {
    Detail::RequireMainThread("SceneManager::RegisterScene");
    Context().RegisterScene(std::move(name), std::move(builder));
}

bool SceneManager::IsSceneRegistered(std::string_view name) { return Context().IsSceneRegistered(name); }

std::vector<std::string> SceneManager::RegisteredScenes() { return Context().SceneNames(); }

bool SceneManager::LoadScene(std::string_view name) {
    Detail::RequireMainThread("SceneManager::LoadScene");
    if (!IsSceneRegistered(name)) {
        Log::Error("Scene '{}' cannot be loaded: it is not registered (registered: {})", name,
                   fmt::join(RegisteredScenes(), ", "));
        return false;
    }
    Context().RequestSceneLoad(std::string(name));
    return true;
}

bool SceneManager::LoadPending() { return Context().sceneLoadPending(); }

const std::string& SceneManager::ActiveSceneName() { return Context().activeScene(); }

Event<const std::string&>& SceneManager::SceneLoaded() { return Context().sceneLoaded(); }

}  // namespace Tessel::Engine
