#include "engine/render/Camera.h"

#include "engine/scene/GameObject.h"
#include "engine/detail/EngineContext.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace Tessel::Engine {

using Detail::Context;

Camera::Camera() = default;

Camera::~Camera() { Context().CameraGone(this); }

void Camera::OnEnable() { Context().CameraEnabled(this); }

void Camera::OnDisable() { Context().CameraGone(this); }

std::vector<Camera*> Camera::allCameras() { return Context().OrderedCameras(); }

Camera* Camera::main() {
    for (Camera* camera : allCameras()) {
        if (camera->gameObject()->CompareTag("MainCamera")) {
            return camera;
        }
    }
    return nullptr;
}

Event<Camera*>& Camera::BeginCameraRendering() { return Context().beginCameraRendering(); }
Event<Camera*>& Camera::EndCameraRendering() { return Context().endCameraRendering(); }
Event<Camera*>& Camera::AnyPreCull() { return Context().anyPreCull(); }
Event<Camera*>& Camera::AnyPostRender() { return Context().anyPostRender(); }

void Camera::SetRenderer(std::function<void(Camera&)> renderer) { Context().SetRenderer(std::move(renderer)); }

void Camera::Render() {
    Detail::RequireMainThread("Camera::Render");
    Context().RenderCamera(this);
}

float Camera::aspect() const {
    return pixelHeight > 0 && pixelWidth > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight) : 1.0f;
}

glm::mat4 Camera::projectionMatrix() const {
    if (orthographic) {
        const float halfWidth = orthographicSize * aspect();
        return glm::ortho(-halfWidth, halfWidth, -orthographicSize, orthographicSize, nearClipPlane, farClipPlane);
    }
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

glm::mat4 Camera::worldToCameraMatrix() const {
    const Transform* pose = transform();
    const glm::mat4 cameraToWorld =
        glm::translate(glm::mat4(1.0f), pose->position()) * glm::mat4_cast(pose->rotation());
    // Our cameras look along +z; the graphics convention looks down -z.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& worldPoint) const {
    const glm::vec4 view = worldToCameraMatrix() * glm::vec4(worldPoint, 1.0f);
    const glm::vec4 clip = projectionMatrix() * view;
    const float w = clip.w != 0.0f ? clip.w : 1e-20f;
    const glm::vec3 ndc = glm::vec3(clip) / w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, -view.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& worldPoint) const {
    const glm::vec3 viewport = WorldToViewportPoint(worldPoint);
    return {viewport.x * static_cast<float>(pixelWidth), viewport.y * static_cast<float>(pixelHeight), viewport.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewportPoint) const {
    const float ndcX = viewportPoint.x * 2.0f - 1.0f;
    const float ndcY = viewportPoint.y * 2.0f - 1.0f;
    const float distance = viewportPoint.z;
    glm::vec3 local;
    if (orthographic) {
        local = {ndcX * orthographicSize * aspect(), ndcY * orthographicSize, distance};
    } else {
        const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f) * distance;
        local = {ndcX * halfHeight * aspect(), ndcY * halfHeight, distance};
    }
    const Transform* pose = transform();
    return pose->position() + pose->rotation() * local;
}

Ray Camera::ViewportPointToRay(const glm::vec3& viewportPoint) const {
    const glm::vec3 origin = ViewportToWorldPoint({viewportPoint.x, viewportPoint.y, nearClipPlane});
    if (orthographic) {
        return {origin, transform()->forward()};
    }
    return {origin, glm::normalize(origin - transform()->position())};
}

Ray Camera::ScreenPointToRay(const glm::vec3& screenPoint) const {
    const float width = pixelWidth > 0 ? static_cast<float>(pixelWidth) : 1.0f;
    const float height = pixelHeight > 0 ? static_cast<float>(pixelHeight) : 1.0f;
    return ViewportPointToRay({screenPoint.x / width, screenPoint.y / height, screenPoint.z});
}

}  // namespace Tessel::Engine
