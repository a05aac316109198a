#include "shell/overlays/XRUICanvasRoot.h"

#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/XRCanvasRaycastTarget.h"

#include <algorithm>
#include <cmath>

namespace Tessel::Vela::Toolbox {

using namespace Engine;

namespace {

bool use3DCanvas = false;

Event<bool>& ModeChange() {
    static Event<bool> event;
    return event;
}

// Critically damped approach of `target` (no speed limit), keeping `velocity` between steps; it
// never passes the target within one step.
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float step) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * step;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const glm::vec3 change = current - target;
    const glm::vec3 temp = (velocity + omega * change) * step;
    velocity = (velocity - omega * temp) * decay;
    glm::vec3 output = target + (change + temp) * decay;
    if (glm::dot(target - current, output - target) > 0.0f) {
        output = target;
        velocity = step > 0.0f ? (output - target) / step : glm::vec3(0.0f);
    }
    return output;
}

glm::quat FromEuler(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

}  // namespace

bool XRUICanvasRoot::Use3DCanvas() { return use3DCanvas; }

void XRUICanvasRoot::SetUse3DCanvas(bool value) {
    if (value == use3DCanvas) return;
    use3DCanvas = value;
    ModeChange().Raise(value);
}

Event<bool>& XRUICanvasRoot::OnCanvasModeChange() { return ModeChange(); }

void XRUICanvasRoot::ResetStatics() {
    use3DCanvas = false;
    ModeChange() = Event<bool>();
}

bool XRUICanvasRoot::Use3DState() const { return useLocalSetting ? is3DCanvas : use3DCanvas; }

Transform* XRUICanvasRoot::FollowingTarget() const {
    return spatialFollowTransform ? spatialFollowTransform.Get() : CenterCamera.Get();
}

void XRUICanvasRoot::SetIs3DCanvas(bool value) {
    if (value == is3DCanvas) return;
    is3DCanvas = value;
    if (value) {
        Switch3DMode();
    } else {
        Switch2DMode();
    }
}

void XRUICanvasRoot::Start() {
    if (!CanvasObject) {
        for (int i = 0; i < gameObject()->childCount(); ++i) {
            GameObject* child = gameObject()->GetChild(i);
            if (child->GetComponent<CanvasScaler>()) {
                CanvasObject = child;
                break;
            }
        }
    }
    if (CanvasObject) {
        if (!canvas) canvas = CanvasObject->GetComponent<Canvas>();
        if (!canvasScaler) canvasScaler = CanvasObject->GetComponent<CanvasScaler>();
    }
    started = true;
    EnableStep();
}

void XRUICanvasRoot::OnEnable() {
    if (started) EnableStep();
}

void XRUICanvasRoot::OnDisable() {
    if (!started) return;
    ModeChange().Remove(modeSubscription);
    modeSubscription = {};
}

void XRUICanvasRoot::EnableStep() {
    ModeChange().Remove(modeSubscription);
    Ref<XRUICanvasRoot> self = this;
    modeSubscription = ModeChange().Add([self](bool to3D) {
        if (!self || self->useLocalSetting) return;  // a local choice ignores the process-wide switch
        if (to3D) {
            self->Switch3DMode();
        } else {
            self->Switch2DMode();
        }
    });
    if (!useLocalSetting) {
        if (applied3D != use3DCanvas) {
            if (use3DCanvas) {
                Switch3DMode();
            } else {
                Switch2DMode();
            }
        }
        return;
    }
    if (is3DCanvas) {
        Switch3DMode();
    } else {
        Switch2DMode();
    }
}

glm::quat XRUICanvasRoot::TargetRotation(const Transform& target) const {
    const glm::vec3 angles = target.eulerAngles();
    return FromEuler({rotateX ? angles.x : 0.0f, angles.y, rotateZ ? angles.z : 0.0f});
}

void XRUICanvasRoot::Switch3DMode() {
    if (CenterCamera) {
        transform()->SetPosition(CenterCamera->position());
        transform()->SetRotation(TargetRotation(*CenterCamera));
    }
    if (canvas) canvas->renderMode = RenderMode::WorldSpace;
    if (CanvasObject) {
        CanvasObject->transform()->SetLocalPosition({0, 0, 1});
        const float scale = Screen::width() > Screen::height() ? 0.00025f : 0.0005f;
        CanvasObject->transform()->SetLocalScale(glm::vec3(scale));
    }
    applied3D = true;
    OnSingleXRCanvasModeChange.Raise(true);
}

void XRUICanvasRoot::Switch2DMode() {
    transform()->SetPositionAndRotation(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    if (canvas) canvas->renderMode = RenderMode::ScreenSpaceOverlay;
    if (CanvasObject) {
        CanvasObject->transform()->SetLocalPosition({0, 0, 0});
        CanvasObject->transform()->SetLocalScale({1, 1, 1});
    }
    applied3D = false;
    OnSingleXRCanvasModeChange.Raise(false);
}

void XRUICanvasRoot::LateUpdate() {
    if (!Use3DState()) return;
    const Transform* target = FollowingTarget();
    if (!target) return;
    const float step = static_cast<float>(Time::deltaTime());
    if (rotateFollow) {
        const glm::quat wanted = TargetRotation(*target);
        if (smoothMoveFollow) {
            const float factor = std::clamp(rotateSmooth * step, 0.0f, 1.0f);
            transform()->SetRotation(glm::slerp(transform()->rotation(), wanted, factor));
        } else {
            transform()->SetRotation(wanted);
        }
    }
    if (moveFollow) {
        if (smoothRotateFollow) {
            transform()->SetPosition(
                SmoothDamp(transform()->position(), target->position(), moveVelocity, moveSmooth, step));
        } else {
            transform()->SetPosition(target->position());
        }
    }
}

GameObject* XRUIPrepar::InstantiateCanvasWithXRRoot(const Prefab& canvasTemplate, XRUICanvasRoot** root) {
    GameObject* rootObject = GameObject::Create(canvasTemplate.name() + "_XRCanvasRoot");
    GameObject* canvasObject = canvasTemplate.Instantiate(rootObject);
    auto* component = rootObject->AddComponent<XRUICanvasRoot>();
    component->CanvasObject = canvasObject;
    AddXRRaycastComponent(canvasObject);
    if (root) *root = component;
    return canvasObject;
}

void XRUIPrepar::AddXRRaycastComponent(GameObject* canvasObject) {
    if (canvasObject && !canvasObject->GetComponent<XRCanvasRaycastTarget>()) {
        canvasObject->AddComponent<XRCanvasRaycastTarget>();
    }
}

}  // namespace Tessel::Vela::Toolbox
