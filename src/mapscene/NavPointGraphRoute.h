// NavPointGraphRoute: the component of one navigation route between two placed annotation nodes.
//
// Setup attaches it to the caller's route object (which carries the look: a unit-length shape along
// +z; a route without one gets the default look of DefaultLook.h when it starts), records the info, makes the object a
// child of the block root above the first node (so the route moves with the map) and draws it: the object sits at the
// first node, faces the second and is stretched along z to their distance. The drawing follows the nodes each frame
// when they move.
//
// Ownership: owned by its scene object. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "mapscene/NavPointGraphRouteInfo.h"

#include <glm/glm.hpp>

namespace Tessel::Engine {
class GameObject;
}

namespace Tessel::MapScene {

class NavPointGraphRoute : public Engine::Component {
public:
    static NavPointGraphRoute* Setup(Engine::GameObject* object, const NavPointGraphRouteInfo& info);

    // Places the object between the two nodes; nothing when either node is gone.
    void Draw();

    NavPointGraphRouteInfo Info;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    // World positions of the nodes at the last drawing.
    glm::vec3 drawnFrom{0.0f};
    glm::vec3 drawnTo{0.0f};
    bool drawn = false;
};

}  // namespace Tessel::MapScene
