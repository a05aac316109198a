// ImageEffect: a camera post-effect — a chain of passes, each drawing one picture into another
// through a material, that the drawing backend runs over what the camera has drawn. Put it on the
// camera's object; while it is enabled the backend, once per post-processed frame, calls
// PrepareFrame (the effect animates and fills its materials' properties) and then runs Passes() in
// order. The material's shader name picks the backend's program (the desktop's GLSL programs are
// listed in desktop/sceneview/SceneShaders.h); its properties are the program's inputs.
//
// Pictures of a pass are numbered: Source (what the camera drew), Destination (the window or the
// camera's target), and 1, 2, ... temporaries of the screen's size with no depth, made on first use
// and released when the frame's passes are done. Each pass reads its `from` picture as "_MainTex" and
// further pictures under the names in `inputs`.
//
// Headless nothing is drawn and PrepareFrame is not called. Ownership: a component of the camera's
// object; the materials are shared. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/render/Material.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tessel::Engine {

class ImageEffect : public Component {
public:
    static constexpr int Source = 0;
    static constexpr int Destination = -1;

    struct Pass {
        std::shared_ptr<Material> material;
        int from = Source;
        int to = Destination;
        std::vector<std::pair<std::string, int>> inputs;  // further pictures by property name
    };

    // One post-processed frame of `frameSeconds` on a screen of this size.
    virtual void PrepareFrame(double frameSeconds, int screenWidth, int screenHeight) = 0;
    // The passes of this frame, in order; the last one draws into Destination.
    virtual std::vector<Pass> Passes() const = 0;
};

}  // namespace Tessel::Engine
