// SceneManager: the registry of named scenes and the scene loader.
//
//   SceneManager::RegisterScene("VelaToolBoxMenu", [] {
//       GameObject* menu = GameObject::Create("Menu");
//       menu->AddComponent<VelaToolBoxMenu>();
//   });
//   SceneManager::LoadScene("VelaToolBoxMenu");   // applied at the end of the current/next frame step
//
// A load replaces the whole scene: every root object not marked DontDestroyOnLoad is destroyed
// (OnDisable, OnDestroy, as Destroy does), then the builder runs and the new objects Awake; they
// Start in the next frame step. Static state of other classes is untouched. The load happens in the
// frame loop's "scene load" phase, after deferred destroys, so never in the middle of a component's
// call; LoadScene called outside a frame step is applied at the end of the next one. When several
// loads are requested in one frame, the last one wins. Loading a name that is not registered logs an
// error and changes nothing (LoadScene then returns false).
//
// Thread affinity: main thread only.
#pragma once

#include "engine/scene/Event.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Engine {

class SceneManager {
public:
    using Builder = std::function<void()>;

    // Registers (or replaces) the builder of a scene.
    static void RegisterScene(std::string name, Builder builder);
    static bool IsSceneRegistered(std::string_view name);
    static std::vector<std::string> RegisteredScenes();

    // Requests a load; false (and an error in the log) when the name is not registered.
    static bool LoadScene(std::string_view name);
    // True while a requested load has not been applied yet.
    static bool LoadPending();
    // The scene most recently loaded; empty before the first load.
    static const std::string& ActiveSceneName();

    // Raised with the scene's name after a load has built the new scene.
    static Event<const std::string&>& SceneLoaded();
};

}  // namespace Tessel::Engine
