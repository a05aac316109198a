// SceneView: the 3D view behind the UI, kept simple. It is the engine's camera renderer
// (Camera::SetRenderer): each camera that renders to the window records what it shows, and the
// backend emits the records into the window's draw list (under the UI) when the frame is drawn.
//
// What a camera shows, in this order:
//   1. its clear: SolidColor fills the view with backgroundColor, Skybox with a plain sky gradient,
//      Depth and Nothing keep what earlier cameras drew;
//   2. its CameraBackground, when it has an enabled one (the AR camera image): the material's main
//      texture through "_DisplayTransform" and "_MainTex_ST", tinted by "_Color", or the picture, or
//      the render target, covering the view with the aspect kept (cropped, not stretched);
//   3. markers of the scene's placed annotations (mapscene AnnotationNode): a cube as the wireframe
//      of its object's unit cube, a point as a dot, and navigation routes (NavPointGraphRoute) as a
//      line along their object's +z; objects on layers outside the camera's culling mask are left out.
// Not drawn: meshes, lighting, depth between markers, CPU shaders registered with Graphics (only the
// material's main texture is shown), cameras with a target texture (they do not draw to the window),
// viewport rectangles (every camera covers the window).
//
// Thread affinity: main thread only.
#pragma once

#include "engine/Color.h"

#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <vector>

struct ImDrawList;

namespace Tessel::Engine {
class Camera;
}

namespace Tessel::Engine::Desktop {

class TextureCache;

class SceneView {
public:
    explicit SceneView(TextureCache& textures) : textures(textures) {}

    // Records one camera's view of the scene in a window of this size (pixels). Sets the camera's
    // pixel size to the window's when it renders to the window.
    void Record(Camera& camera, glm::vec2 windowSize);
    // Emits what was recorded since the last Emit, in recording order, and forgets it.
    void Emit(ImDrawList& list);

    // Markers (cubes, points and routes) in the frame emitted last.
    std::size_t markerCount() const { return drawnMarkers; }

private:
    struct Fill {
        Color top;
        Color bottom;
    };
    struct Picture {
        unsigned int texture = 0;
        std::array<glm::vec2, 4> uv;  // for the window's lower-left, lower-right, upper-right, upper-left
        Color tint;
    };
    struct Line {
        glm::vec2 a;
        glm::vec2 b;
        Color color;
        float width;
    };
    struct Dot {
        glm::vec2 at;
        float radius;
        Color color;
    };
    struct View {
        glm::vec2 size{0.0f};
        std::vector<Fill> fills;
        std::vector<Picture> pictures;
        std::vector<Line> lines;
        std::vector<Dot> dots;
    };

    void RecordBackground(Camera& camera, View& view);
    void RecordMarkers(Camera& camera, View& view);

    TextureCache& textures;
    std::vector<View> views;
    std::size_t markers = 0;
    std::size_t drawnMarkers = 0;
};

}  // namespace Tessel::Engine::Desktop
