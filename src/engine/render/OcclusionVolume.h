// OcclusionVolume: a sphere about its object (diameter: the object's x scale) outside which the 3D view
// hides the scene's objects, labels and their like, as a depth-only sphere seen from inside would —
// the validation scene's occlusion mask around the viewer. Inactive or disabled, it hides nothing. The
// drawing backend honours the first active one it finds; headless nothing is drawn.
// Ownership: a component of its object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"

namespace Tessel::Engine {

class OcclusionVolume : public Component {};

}  // namespace Tessel::Engine
