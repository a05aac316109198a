#include "ar/display/CameraImageRenderer.h"

#include "ar/session/ARSession.h"
#include "ar/frames/OutputFrame.h"
#include "engine/render/CameraBackground.h"
#include "engine/scene/GameObject.h"

namespace Tessel::AR {

CameraImageRenderer::CameraImageRenderer() = default;
CameraImageRenderer::~CameraImageRenderer() = default;

void CameraImageRenderer::Start() {
    session = gameObject()->GetComponent<ARSession>();
    if (!session) return;
    frameHandle = session->FrameUpdate.Add([this](const OutputFrame& frame) { OnFrame(frame); });
}

Engine::CameraBackground* CameraImageRenderer::Background() {
    ARSession* current = session.Get();
    ARAssembly* assembly = current ? current->Assembly() : nullptr;
    Engine::Camera* camera = assembly ? assembly->Camera.Get() : nullptr;
    if (camera == nullptr) return nullptr;
    auto* background = camera->gameObject()->GetComponent<Engine::CameraBackground>();
    return background ? background : camera->gameObject()->AddComponent<Engine::CameraBackground>();
}

void CameraImageRenderer::OnFrame(const OutputFrame& frame) {
    if (!isActiveAndEnabled() || !frame) return;
    InputFrame input = frame.inputFrame();
    if (!input) return;
    if (input.index() != lastIndex) {
        lastIndex = input.index();
        Image image = input.image();
        if (!imageMaterial) imageMaterial = std::make_unique<CameraImageMaterial>();
        shown = imageMaterial->UpdateByImage(image);
        image.Release();
        ++updateCount;
    }
    input.Release();
    if (shown == nullptr) return;
    if (Engine::CameraBackground* background = Background()) {
        background->material = std::make_shared<Engine::Material>(*shown);
        background->SetEnabled(true);
    }
}

void CameraImageRenderer::OnEnable() {
    if (Engine::CameraBackground* background = session ? Background() : nullptr)
        background->SetEnabled(shown != nullptr);
}

void CameraImageRenderer::OnDisable() {
    if (Engine::CameraBackground* background = session ? Background() : nullptr) background->SetEnabled(false);
}

void CameraImageRenderer::OnDestroy() {
    if (session && frameHandle) session->FrameUpdate.Remove(frameHandle);
    if (imageMaterial) imageMaterial->Dispose();
}

}  // namespace Tessel::AR
