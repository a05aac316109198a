// Conversions between document transforms (right-handed) and scene poses (left-handed, z reversed).
#include "validation/tva/TransformExt.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Tva {
namespace {

// Converts one transform from document to scene form and back, first as plain values, then through
// the transform of an engine object. All three parts are non-trivial, so a missed sign or swapped
// component shows. The rotation is listed x, y, z, w here.
const Transform document{{1.5f, 2, 3.25f}, {0.1f, 0.2f, 0.3f, 0.9f}, {2, 3, 4}};

TEST(TvaTransformExt, ToSceneReversesZOfPositionAndXYOfRotation) {
    const MapScene::LocalTransform scene = TransformExt::ToScene(document);
    EXPECT_EQ(scene.position, glm::vec3(1.5f, 2, -3.25f));
    EXPECT_EQ(scene.rotation, glm::quat(0.9f, -0.1f, -0.2f, 0.3f));  // glm: w, x, y, z
    EXPECT_EQ(scene.scale, glm::vec3(2, 3, 4));
    // The conversion only flips signs, so applying it backwards restores the document and exact
    // comparison works.
    EXPECT_EQ(TransformExt::ToTva(scene), document);

    // An empty optional stays empty instead of becoming an identity pose.
    EXPECT_FALSE(TransformExt::ToScene(std::optional<Transform>()).has_value());
    EXPECT_EQ(TransformExt::ToScene(std::optional<Transform>(document)), scene);
}

TEST(TvaTransformExt, ToTvaOfTheIdentity) {
    const Transform identity = TransformExt::ToTva(MapScene::LocalTransform{});
    EXPECT_EQ(identity, (Transform{{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}}));
}

TEST(TvaTransformExt, ToLocalAndLocalToTvaGoThroughTheObjectsLocalPose) {
    Engine::EngineScope engine;
    Engine::GameObject* parent = Engine::GameObject::Create("Block");
    // The parent's offset separates local from world: the child's local x is 1.5, while its world
    // x would be 11.5.
    parent->transform()->SetLocalPosition({10, 0, 0});
    Engine::GameObject* child = Engine::GameObject::Create("Node", parent);

    TransformExt::ToLocal(document, *child->transform());
    EXPECT_EQ(child->transform()->localPosition(), glm::vec3(1.5f, 2, -3.25f));
    EXPECT_EQ(child->transform()->localScale(), glm::vec3(2, 3, 4));
    EXPECT_EQ(TransformExt::LocalToTva(*child->transform()), document);  // local, not world

    MapScene::LocalTransform pose;
    pose.position = {0, 1, 2};
    TransformExt::ToLocal(pose, *child->transform());  // a scene pose is taken as it is
    EXPECT_EQ(child->transform()->localPosition(), glm::vec3(0, 1, 2));
    // Taken as it is on the way in, z is still reversed on the way out: 2 becomes -2.
    EXPECT_EQ(TransformExt::LocalToTva(*child->transform()).position, (Vector3F{0, 1, -2}));
}

}  // namespace
}  // namespace Tessel::Vela::Tva
