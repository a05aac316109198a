// CameraImageRenderer: shows the session's camera image behind the scene. Every frame step with a
// session frame it copies the newest frame's image into a CameraImageMaterial (only when the frame
// changed) and hands the material to the CameraBackground of the session's camera. Disabling the
// component hides the image (the background is switched off); enabling shows it again.
//
// Ownership: a component on the session object; owns its material. Thread affinity: main thread.
#pragma once

#include "ar/display/CameraImageMaterial.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"

#include <memory>

namespace Tessel::Engine {
class CameraBackground;
}

namespace Tessel::AR {

class ARSession;
class OutputFrame;

class CameraImageRenderer : public Engine::Component {
public:
    CameraImageRenderer();
    ~CameraImageRenderer() override;

    // The material shown (nullptr before the first image).
    Engine::Material* material() const { return shown; }
    // Frames whose image was copied.
    std::int64_t updates() const { return updateCount; }

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnFrame(const OutputFrame& frame);
    Engine::CameraBackground* Background();

    Engine::Ref<ARSession> session;
    Engine::EventHandle frameHandle;
    std::unique_ptr<CameraImageMaterial> imageMaterial;
    Engine::Material* shown = nullptr;
    std::int64_t lastIndex = -1;
    std::int64_t updateCount = 0;
};

}  // namespace Tessel::AR
