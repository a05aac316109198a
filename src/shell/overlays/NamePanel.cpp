#include "shell/overlays/NamePanel.h"

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"

#include <glm/geometric.hpp>

namespace Tessel::Vela::Validation {

void NamePanel::LateUpdate() {
    const Engine::Camera* camera = Engine::Camera::main();
    if (!camera) return;
    const glm::vec3 target = camera->transform()->position();
    const glm::vec3 toCamera = target - transform()->position();
    if (glm::dot(toCamera, toCamera) < 1e-12f) return;  // at the camera: no direction to face
    transform()->LookAt(target);
}

}  // namespace Tessel::Vela::Validation
