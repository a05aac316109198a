// ARCameraManager: the camera part of the game engine's own AR layer (the layer the
// EngineARFrameSource drives on devices that have it): the camera subsystem's state, the camera
// configurations it offers (image size and frame rate), the current one, and whether auto-focus is
// requested. This build has no such layer, so a scene only holds the manager and a device backend (or
// a test) plays the subsystem: SetSubsystem says whether it exists and runs, SetConfigurations what it
// offers (none: the list is not available yet).
// Ownership: a component of a scene object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"

#include <optional>
#include <vector>

namespace Tessel::Engine::XR {

struct XRCameraConfiguration {
    int width = 0;
    int height = 0;
    int framerate = 0;
    bool operator==(const XRCameraConfiguration&) const = default;
};

class ARCameraManager : public Component {
public:
    bool autoFocusRequested = true;

    // The camera subsystem: empty when there is none, else whether it is running.
    std::optional<bool> subsystemRunning() const { return running; }
    void SetSubsystem(std::optional<bool> isRunning) { running = isRunning; }

    // The configurations on offer; empty while the list is not available.
    std::optional<std::vector<XRCameraConfiguration>> GetConfigurations() const { return offered; }
    void SetConfigurations(std::optional<std::vector<XRCameraConfiguration>> configurations) {
        offered = std::move(configurations);
    }

    const std::optional<XRCameraConfiguration>& currentConfiguration() const { return current; }
    void SetCurrentConfiguration(const XRCameraConfiguration& configuration) { current = configuration; }

private:
    std::optional<bool> running;
    std::optional<std::vector<XRCameraConfiguration>> offered;
    std::optional<XRCameraConfiguration> current;
};

}  // namespace Tessel::Engine::XR
