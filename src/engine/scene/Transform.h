// Transform: position, rotation and scale of a scene object, relative to its parent (local) and to
// the world. Every GameObject has exactly one, reached through GameObject::transform(); it lives and
// dies with its object (a Ref<Transform> reads empty once the object is destroyed).
//
// Coordinates are left-handed with +y up and +z forward, as the scene expects (annotation documents,
// which are right-handed, are flipped on load). World values are computed through the parents on
// every read, so they are always current.
//
// The hierarchy lives here: the parent, the children in sibling order, and re-parenting with or
// without keeping the world pose. hasChanged is set whenever the local pose of this transform or of
// any of its ancestors changes, and by re-parenting; the engine never clears it, callers do.
//
// Thread affinity: main thread only.
#pragma once

#include "engine/scene/Object.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string_view>

namespace Tessel::Engine {

class GameObject;

class Transform : public Object {
public:
    GameObject* gameObject() const { return owner; }

    // --- pose ---
    const glm::vec3& localPosition() const { return localPos; }
    void SetLocalPosition(const glm::vec3& value);
    const glm::quat& localRotation() const { return localRot; }
    void SetLocalRotation(const glm::quat& value);
    const glm::vec3& localScale() const { return localScl; }
    void SetLocalScale(const glm::vec3& value);

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& value);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& value);
    void SetPositionAndRotation(const glm::vec3& worldPosition, const glm::quat& worldRotation);
    void SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);
    // The world scale as far as a vector can express it (exact without rotated non-uniform scales).
    glm::vec3 lossyScale() const;

    // Euler angles in degrees, applied in the order z, x, y (roll, pitch, yaw).
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);

    // World directions of the local axes.
    glm::vec3 forward() const;  // +z
    glm::vec3 right() const;    // +x
    glm::vec3 up() const;       // +y

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& localPoint) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& worldPoint) const;
    // Rotation only (no scale).
    glm::vec3 TransformDirection(const glm::vec3& localDirection) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& worldDirection) const;

    // Moves by `offset` given in world space.
    void Translate(const glm::vec3& worldOffset);
    // Turns so that forward points at `worldTarget`, keeping `worldUp` as up as far as possible.
    void LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    // --- hierarchy ---
    Transform* parent() const { return parentTransform; }
    // The topmost ancestor (this transform when it is a root).
    Transform* root() const;
    // Re-parents under `newParent` (nullptr: a root object), as the last sibling. With
    // worldPositionStays the world pose is kept and the local pose recomputed; without it the local
    // pose is kept. Parenting under itself or one of its descendants is a contract violation.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const;
    // The child at `index` in sibling order; out of range is a contract violation.
    Transform* GetChild(int index) const;
    // Direct child by name (inactive ones included); "a/b/c" walks a path. nullptr when missing.
    Transform* Find(std::string_view namePath) const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too

    // Position among the parent's children (or among the root objects).
    int GetSiblingIndex() const;
    // Moves among the siblings; the index is clamped to the valid range.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    bool hasChanged = false;

private:
    friend class GameObject;
    explicit Transform(GameObject* owner);
    ~Transform() = default;

    void MarkChanged();  // this transform and its whole subtree

    GameObject* owner;
    Transform* parentTransform = nullptr;
    glm::vec3 localPos{0.0f};
    glm::quat localRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScl{1.0f};
};

}  // namespace Tessel::Engine
