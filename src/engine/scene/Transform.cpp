#include "engine/scene/Transform.h"

#include "engine/scene/GameObject.h"
#include "engine/detail/EngineContext.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace Tessel::Engine {

using Detail::Context;

namespace {

glm::mat4 Compose(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
    return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.0f), scale);
}

float SafeDivide(float value, float by) { return by == 0.0f ? value : value / by; }

float NormalizedDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) {
        wrapped += 360.0f;
    }
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

// Rotation applied z first, then x, then y.
glm::quat FromEulerDegrees(const glm::vec3& degrees) {
    const glm::vec3 radians = glm::radians(degrees);
    return glm::angleAxis(radians.y, glm::vec3(0, 1, 0)) * glm::angleAxis(radians.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(radians.z, glm::vec3(0, 0, 1));
}

glm::vec3 ToEulerDegrees(const glm::quat& rotation) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));  // m[column][row]
    const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y = 0.0f;
    float z = 0.0f;
    if (std::abs(sinX) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
    }
    const glm::vec3 degrees = glm::degrees(glm::vec3(x, y, z));
    return {NormalizedDegrees(degrees.x), NormalizedDegrees(degrees.y), NormalizedDegrees(degrees.z)};
}

}  // namespace

Transform::Transform(GameObject* ownerObject) : Object(*ownerObject, WithPartner{}), owner(ownerObject) {}

void Transform::MarkChanged() {
    hasChanged = true;
    for (const auto& child : owner->childObjects.items()) {
        child->transform()->MarkChanged();
    }
}

void Transform::SetLocalPosition(const glm::vec3& value) {
    localPos = value;
    MarkChanged();
}

void Transform::SetLocalRotation(const glm::quat& value) {
    localRot = value;
    MarkChanged();
}

void Transform::SetLocalScale(const glm::vec3& value) {
    localScl = value;
    MarkChanged();
}

void Transform::SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
    localPos = position;
    localRot = rotation;
    MarkChanged();
}

glm::vec3 Transform::position() const { return parentTransform ? parentTransform->TransformPoint(localPos) : localPos; }

void Transform::SetPosition(const glm::vec3& value) {
    localPos = parentTransform ? parentTransform->InverseTransformPoint(value) : value;
    MarkChanged();
}

glm::quat Transform::rotation() const { return parentTransform ? parentTransform->rotation() * localRot : localRot; }

void Transform::SetRotation(const glm::quat& value) {
    localRot = parentTransform ? glm::inverse(parentTransform->rotation()) * value : value;
    MarkChanged();
}

void Transform::SetPositionAndRotation(const glm::vec3& worldPosition, const glm::quat& worldRotation) {
    if (parentTransform) {
        localPos = parentTransform->InverseTransformPoint(worldPosition);
        localRot = glm::inverse(parentTransform->rotation()) * worldRotation;
    } else {
        localPos = worldPosition;
        localRot = worldRotation;
    }
    MarkChanged();
}

glm::vec3 Transform::lossyScale() const {
    return parentTransform ? parentTransform->lossyScale() * localScl : localScl;
}

glm::vec3 Transform::localEulerAngles() const { return ToEulerDegrees(localRot); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(FromEulerDegrees(degrees)); }
glm::vec3 Transform::eulerAngles() const { return ToEulerDegrees(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(FromEulerDegrees(degrees)); }

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

glm::mat4 Transform::localToWorldMatrix() const {
    const glm::mat4 local = Compose(localPos, localRot, localScl);
    return parentTransform ? parentTransform->localToWorldMatrix() * local : local;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::TransformPoint(const glm::vec3& localPoint) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(localPoint, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& worldPoint) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(worldPoint, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& localDirection) const { return rotation() * localDirection; }

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& worldDirection) const {
    return glm::inverse(rotation()) * worldDirection;
}

void Transform::Translate(const glm::vec3& worldOffset) { SetPosition(position() + worldOffset); }

void Transform::LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp) {
    const glm::vec3 direction = worldTarget - position();
    if (glm::dot(direction, direction) < 1e-12f) {
        return;  // no direction to look along
    }
    glm::vec3 up = worldUp;
    const glm::vec3 forwardAxis = glm::normalize(direction);
    if (std::abs(glm::dot(forwardAxis, glm::normalize(up))) > 0.9999f) {
        up = std::abs(forwardAxis.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);  // up is parallel
    }
    SetRotation(glm::quatLookAtLH(forwardAxis, up));
}

Transform* Transform::root() const {
    const Transform* walk = this;
    while (walk->parentTransform != nullptr) {
        walk = walk->parentTransform;
    }
    return const_cast<Transform*>(walk);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* walk = this; walk != nullptr; walk = walk->parentTransform) {
        if (walk == ancestor) {
            return true;
        }
    }
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    Detail::RequireMainThread("Transform::SetParent");
    if (newParent == parentTransform) {
        return;
    }
    VELA_ENGINE_REQUIRE(newParent == nullptr || !newParent->IsChildOf(this),
                        fmt::format("SetParent would put '{}' under its own descendant '{}'; move that "
                                    "descendant out first",
                                    owner->name(), newParent ? newParent->owner->name() : std::string()));
    VELA_ENGINE_REQUIRE(!owner->destroying && (newParent == nullptr || !newParent->owner->destroying),
                        fmt::format("SetParent of '{}' while it or its new parent is being destroyed; re-parent "
                                    "before calling Destroy",
                                    owner->name()));
    const glm::vec3 worldPosition = position();
    const glm::quat worldRotation = rotation();
    const glm::vec3 worldScale = lossyScale();

    auto& context = Context();
    GameObject::Owned owned = context.SiblingsOf(owner).Remove(owner);
    parentTransform = newParent;
    context.SiblingsOf(owner).Append(std::move(owned));

    if (worldPositionStays) {
        if (newParent) {
            localPos = newParent->InverseTransformPoint(worldPosition);
            localRot = glm::inverse(newParent->rotation()) * worldRotation;
            const glm::vec3 parentScale = newParent->lossyScale();
            localScl = {SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                        SafeDivide(worldScale.z, parentScale.z)};
        } else {
            localPos = worldPosition;
            localRot = worldRotation;
            localScl = worldScale;
        }
    }
    MarkChanged();
    context.Activate(owner);
}

int Transform::childCount() const { return owner->childCount(); }

Transform* Transform::GetChild(int index) const { return owner->GetChild(index)->transform(); }

Transform* Transform::Find(std::string_view namePath) const {
    const Transform* current = this;
    while (!namePath.empty()) {
        const std::size_t slash = namePath.find('/');
        const std::string_view segment = namePath.substr(0, slash);
        namePath = slash == std::string_view::npos ? std::string_view() : namePath.substr(slash + 1);
        const Transform* next = nullptr;
        for (const auto& child : current->owner->childObjects.items()) {
            if (child->name() == segment) {
                next = child->transform();
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        current = next;
    }
    return current == this ? nullptr : const_cast<Transform*>(current);
}

int Transform::GetSiblingIndex() const { return static_cast<int>(Context().SiblingsOf(owner).IndexOf(owner)); }

void Transform::SetSiblingIndex(int index) {
    Detail::RequireMainThread("Transform::SetSiblingIndex");
    auto& siblings = Context().SiblingsOf(owner);
    const int from = GetSiblingIndex();
    const int to = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    siblings.Move(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(Context().SiblingsOf(owner).size()) - 1); }

}  // namespace Tessel::Engine
