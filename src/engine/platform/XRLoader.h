// XRLoader: the engine's XR loader — the AR subsystems that an AR scene needs, started before the
// scene is loaded and stopped after it. Layers that own a subsystem register it once (name, start,
// stop); registrations survive engine resets.
//
//   XRLoader::InitializeLoader();            // starts every registered subsystem, in order
//   SceneManager::LoadScene("ValidationToolAR");
//   ...                                      // the next scene loaded after that one stops them again
//
// De-initialisation is automatic: the first scene loaded after InitializeLoader is the AR scene;
// when any other scene has been loaded after it (its objects, and their teardown, are gone by then)
// every started subsystem is stopped in reverse order. DeinitializeLoader does it at once, and an
// engine Reset does it too.
//
// Thread affinity: main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Tessel::Engine {

class XRLoader {
public:
    struct Subsystem {
        std::string name;
        std::function<void()> start;  // may throw: the loader then stops what it started
        std::function<void()> stop;   // may be empty
    };

    // Adds a subsystem; a second registration under the same name is ignored.
    static void Register(Subsystem subsystem);
    // Starts every registered subsystem; false (with an error in the log, and the ones started
    // stopped again) when one fails. True at once when already initialized.
    static bool InitializeLoader();
    // Stops the started subsystems in reverse order; nothing when not initialized.
    static void DeinitializeLoader();

    static bool initialized();
    // The names of the subsystems running, in start order.
    static std::vector<std::string> runningSubsystems();
};

}  // namespace Tessel::Engine
