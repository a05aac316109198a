#include "engine/platform/XRLoader.h"

#include "engine/scene/Engine.h"
#include "base/Log.h"
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace Tessel::Engine {

namespace {

struct LoaderState {
    std::vector<XRLoader::Subsystem> registered;
    std::vector<const XRLoader::Subsystem*> running;
    bool initialized = false;
    bool resetHandlerAdded = false;
    std::optional<EventHandle> sceneWatch;
    std::optional<std::string> arScene;  // the first scene loaded after initialisation
};

LoaderState& State() {
    static LoaderState state;
    return state;
}

void StopRunning(LoaderState& state) {
    while (!state.running.empty()) {
        const XRLoader::Subsystem* subsystem = state.running.back();
        state.running.pop_back();
        if (!subsystem->stop) continue;
        try {
            subsystem->stop();
        } catch (const std::exception& error) {
            Log::Error("XR loader: stopping {} failed: {}", subsystem->name, error.what());
        }
    }
}

void OnSceneLoaded(const std::string& scene) {
    LoaderState& state = State();
    if (!state.arScene) {
        state.arScene = scene;
    } else if (scene != *state.arScene) {
        XRLoader::DeinitializeLoader();
    }
}

}  // namespace

void XRLoader::Register(Subsystem subsystem) {
    LoaderState& state = State();
    const bool known = std::any_of(state.registered.begin(), state.registered.end(),
                                   [&](const Subsystem& entry) { return entry.name == subsystem.name; });
    // Registered entries are referenced by `running`: only add while nothing runs.
    if (known || state.initialized) return;
    state.registered.push_back(std::move(subsystem));
}

bool XRLoader::InitializeLoader() {
    LoaderState& state = State();
    if (state.initialized) return true;
    if (!state.resetHandlerAdded) {
        state.resetHandlerAdded = true;
        AddResetHandler([] { XRLoader::DeinitializeLoader(); });
    }
    for (const Subsystem& subsystem : state.registered) {
        try {
            if (subsystem.start) subsystem.start();
            state.running.push_back(&subsystem);
        } catch (const std::exception& error) {
            Log::Error("XR loader: starting {} failed: {}", subsystem.name, error.what());
            StopRunning(state);
            return false;
        }
    }
    state.initialized = true;
    state.arScene.reset();
    state.sceneWatch = SceneManager::SceneLoaded().Add(OnSceneLoaded);
    Log::Info("XR loader initialized ({} subsystems)", state.running.size());
    return true;
}

void XRLoader::DeinitializeLoader() {
    LoaderState& state = State();
    if (!state.initialized) return;
    state.initialized = false;
    if (state.sceneWatch) SceneManager::SceneLoaded().Remove(*state.sceneWatch);
    state.sceneWatch.reset();
    StopRunning(state);
    Log::Info("XR loader deinitialized");
}

bool XRLoader::initialized() { return State().initialized; }

std::vector<std::string> XRLoader::runningSubsystems() {
    std::vector<std::string> names;
    for (const Subsystem* subsystem : State().running) names.push_back(subsystem->name);
    return names;
}

}  // namespace Tessel::Engine
