// XRUICanvasRoot: switches one interface canvas between a flat screen overlay (2D mode) and a panel
// floating one metre in front of a centre camera that it follows (3D mode, glasses). The mode is the
// process-wide switch Use3DCanvas, or the root's own is3DCanvas when useLocalSetting is set.
//
//   root (this component)            2D: at the origin, unturned; canvas: screen overlay, scale 1
//     └ CanvasObject (Canvas)        3D: root at the camera, canvas world space at (0, 0, 1), scale
//                                        0.00025 on a landscape screen, 0.0005 on a portrait one
//
// Start: CanvasObject defaults to the first direct child with a CanvasScaler; then the enable step:
// subscribe to OnCanvasModeChange (once), and apply the process-wide mode when it differs from the
// applied one (without useLocalSetting) or always the local one (with it). Disabled after start-up
// the root unsubscribes. Every frame in 3D (Use3DState) the root follows FollowingTarget: heading
// (and pitch / roll with rotateX / rotateZ) and position, each at once or smoothed. As the system
// has it, smoothMoveFollow selects the smoothed rotation (a spherical step of rotateSmooth × frame
// time) and smoothRotateFollow the smoothed position (critically damped, moveSmooth seconds).
//
// Ownership: a component of the root object; the static switch and event are process-wide and
// cleared by ResetStatics (the engine's reset does not know of this layer).
// Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Tessel::Engine {
class Canvas;
class CanvasScaler;
class GameObject;
class Prefab;
class Transform;
}  // namespace Tessel::Engine

namespace Tessel::Vela::Toolbox {

class XRUICanvasRoot : public Engine::Component {
public:
    // The process-wide mode; setting a different value raises OnCanvasModeChange with it.
    static bool Use3DCanvas();
    static void SetUse3DCanvas(bool value);
    static Engine::Event<bool>& OnCanvasModeChange();
    // Back to 2D with no subscribers (tests; a new process starts so).
    static void ResetStatics();

    // --- set in the scene (or found at start) ---
    Engine::Ref<Engine::GameObject> CanvasObject;
    bool useLocalSetting = false;
    bool is3DCanvas = false;
    bool moveFollow = true;
    bool rotateFollow = true;
    bool rotateX = false;
    bool rotateZ = false;
    bool smoothMoveFollow = false;
    bool smoothRotateFollow = false;
    float moveSmooth = 0.2f;    // seconds
    float rotateSmooth = 5.0f;  // per second
    Engine::Ref<Engine::Canvas> canvas;
    Engine::Ref<Engine::CanvasScaler> canvasScaler;
    Engine::Ref<Engine::Transform> spatialFollowTransform;
    Engine::Ref<Engine::Transform> CenterCamera;

    // Raised after every switch of this root: true after 3D, false after 2D.
    Engine::Event<bool> OnSingleXRCanvasModeChange;

    bool Is3DCanvas() const { return is3DCanvas; }
    // A different value is stored and applied at once, whatever useLocalSetting says.
    void SetIs3DCanvas(bool value);
    bool Use3DState() const;
    Engine::Transform* FollowingTarget() const;
    bool canvas3DMode() const { return applied3D; }
    bool initFinish() const { return started; }

    void Switch3DMode();
    void Switch2DMode();

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void EnableStep();
    void Follow(bool immediately);
    glm::quat TargetRotation(const Engine::Transform& target) const;

    bool applied3D = false;
    bool started = false;
    glm::vec3 moveVelocity{0.0f};
    Engine::EventHandle modeSubscription;
};

// Wraps canvas templates in an XRUICanvasRoot when they are made at run time.
class XRUIPrepar {
public:
    // Makes "<template>_XRCanvasRoot" with the template's copy as its child and an XRUICanvasRoot
    // whose CanvasObject is that copy, marks the copy as a glasses raycast target, and returns it.
    static Engine::GameObject* InstantiateCanvasWithXRRoot(const Engine::Prefab& canvasTemplate,
                                                           XRUICanvasRoot** root = nullptr);
    static void AddXRRaycastComponent(Engine::GameObject* canvasObject);
};

}  // namespace Tessel::Vela::Toolbox
