// The studio setup of a localize toolbar inside the editor: which studio tool of the open scenes it
// takes its service and blocks from, the pose mirroring between the tracker's map and the studio's
// blocks, and the accessories (axes, name labels) of a studio scene's annotations.
//
// Thread affinity: main thread. Pure functions over the scene.
#pragma once

#include "engine/scene/Prefab.h"

namespace Tessel::Engine {
class GameObject;
class Transform;
}  // namespace Tessel::Engine

namespace Tessel::Vela::Studio {
class StudioTool;
}

namespace Tessel::Vela::Validation {

// Among the scene's studio tools with a ServiceSpace whose CLS holds a value, the first (in scene
// order) that also has a BlockUserSpace, else the first; nullptr when there is none.
Studio::StudioTool* FindUsableStudioTool();

// When `follow` moved since it was last synchronised, copies `target`'s position, rotation (local
// ones when `isLocal`, else world ones) and local scale onto it and clears its moved mark; then, when
// `target` moved, copies them again and clears `target`'s mark. The follower never keeps a change of
// its own.
void SyncTransform(Engine::Transform& target, Engine::Transform& follow, bool isLocal);

// For each annotation node under `root`, in order: stops at the first without a showable
// placeholder; skips nodes with a feature type; a node without geometry gets a copy of `axis`; a node
// whose name does not end in a bracketed list of numbers ("_(1, 2)") gets a copy of `namePanel`, whose
// 3D text (when it has one) shows the node's name.
void AddAnnotationAccessories(Engine::GameObject& root, const Engine::Prefab& axis, const Engine::Prefab& namePanel);

}  // namespace Tessel::Vela::Validation
