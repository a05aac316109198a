// Camera: a component that views the scene. The engine core owns its place in the frame (the
// rendering hooks); drawing the pixels is the rendering backend's, installed with SetRenderer.
//
// In the CameraRendering phase every enabled camera on an active object renders, ordered by depth
// (lower first; equal depths in the order they were enabled). Rendering one camera, also through an
// explicit Render(), runs:
//   1. process-wide, before culling: Camera::BeginCameraRendering() with the universal pipeline,
//      Camera::AnyPreCull() with the built-in one (GraphicsSettings)
//   2. the camera's PreRender event, then OnPreRender of the enabled components on its object
//   3. the renderer installed with SetRenderer (nothing headless when none is installed)
//   4. OnPostRender of the enabled components on its object, then the camera's PostRender event
//   5. process-wide, after rendering: Camera::EndCameraRendering() with the universal pipeline,
//      Camera::AnyPostRender() with the built-in one
// An exception escaping a hook is logged and rendering goes on.
//
// Coordinates: the camera looks along its transform's +z; worldToCameraMatrix uses the usual
// graphics convention (looking down -z), projectionMatrix is an OpenGL-style perspective (or
// orthographic) matrix, viewport coordinates run from (0,0) bottom left to (1,1) top right, screen
// coordinates are pixels of pixelWidth x pixelHeight, and the z of both is the distance in front.
//
// Ownership: the target texture is not owned. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <vector>

namespace Tessel::Engine {

class RenderTexture;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    // The first enabled camera on an active object tagged "MainCamera", else nullptr.
    static Camera* main();
    // Enabled cameras on active objects, in rendering order.
    static std::vector<Camera*> allCameras();

    // Process-wide hooks around the rendering of any camera: the universal pipeline's notifications
    // and the built-in pipeline's callbacks (only one pair runs, see above).
    static Event<Camera*>& BeginCameraRendering();
    static Event<Camera*>& EndCameraRendering();
    static Event<Camera*>& AnyPreCull();
    static Event<Camera*>& AnyPostRender();
    // The drawing backend; called between the pre- and post-render callbacks.
    static void SetRenderer(std::function<void(Camera&)> renderer);

    // Per-camera events around its own rendering.
    Event<Camera*> PreRender;
    Event<Camera*> PostRender;

    // Renders this camera now (its target texture or the screen), with all the hooks above.
    void Render();
    // Times this camera rendered.
    std::int64_t renderCount() const { return renders; }

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the vertical size
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    RenderTexture* targetTexture = nullptr;
    // Size of the picture, in pixels (the backend sets it from the screen or the target texture).
    int pixelWidth = 1920;
    int pixelHeight = 1080;

    float aspect() const;
    glm::mat4 projectionMatrix() const;
    glm::mat4 worldToCameraMatrix() const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& worldPoint) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& worldPoint) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewportPoint) const;
    Ray ViewportPointToRay(const glm::vec3& viewportPoint) const;
    Ray ScreenPointToRay(const glm::vec3& screenPoint) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Detail::EngineContext;
    std::int64_t renders = 0;
    std::int64_t enableOrder = 0;
};

}  // namespace Tessel::Engine
