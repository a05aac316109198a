// SceneView: the 3D view behind the UI, drawn with OpenGL 3.3. It is the engine's camera renderer
// (Camera::SetRenderer): each camera that renders to the window records what it shows, and the
// backend draws the records (under the UI) when the frame is drawn.
//
// What a camera shows, in this order:
//   1. its clear: SolidColor fills the view with backgroundColor, Skybox with a plain sky gradient,
//      Depth and Nothing keep what earlier cameras drew (the depth is cleared for every camera);
//   2. its CameraBackground, when it has an enabled one (the AR camera image): the material's main
//      texture through "_DisplayTransform" and "_MainTex_ST", tinted by "_Color", or the picture, or
//      the render target, covering the view with the aspect kept (cropped, not stretched);
//   3. the MeshRenderers (the map's mesh tiles) with a mesh and a material in their objects'
//      frames, tinted by the material's "_Color" as it is while the camera renders (the playback
//      toolbar makes it see-through then), nearest surface only (MeshPass); their depth then hides
//      what lies behind the map's walls;
//   4. the scene's Renderers, depth-tested: Cube as a box with translucent faces and edges (only the
//      edges with `wireframe`), Sphere as a shaded ball, Line as a ribbon along +z (routes), Arrow
//      as such a ribbon with chevrons pointing along +z (directed routes), Axis as red, green and blue axes. The
//      colour is the material's "_BaseColor" (white when unset) times its "_Color" (the tint);
//   5. TextMesh labels: their text in the window's font (CJK included) on the object's x-y plane,
//      read from -z, `characterSize` metres per line whatever the scale, over a dark plate;
//   6. when its object has an enabled ImageEffect (the scan-line effect): the view so far goes
//      through the effect's passes, each a GLSL program chosen by its material's shader name
//      (SceneShaders.h), with the properties the effect sets on its materials each frame
//      (PrepareFrame is called here). An effect naming a shader this backend lacks is left out, with
//      one warning.
// An active OcclusionVolume hides what lies outside its sphere (its x scale is the diameter): steps 4
// and 5 draw only inside it, as a depth-only sphere seen from within would. The view draws these
// components only; what they belong to (annotations, routes, the validation scene's mask) it does not
// know. Objects on layers outside the camera's culling mask are left out.
// Over a camera image cropped top and bottom to cover the view, the camera's vertical field of view
// (the image's) would show more than the image does: the world is then magnified by the same crop,
// so that it stays on the image.
// Not drawn: other meshes, lighting beyond a fixed shade, CPU shaders registered with Graphics
// (only the material's main texture is shown), cameras with a target texture (they do not draw to
// the window), viewport rectangles (every camera covers the window).
//
// Needs the window's OpenGL 3.3 context for Draw. Thread affinity: main thread only.
#pragma once

#include "desktop/sceneview/MeshPass.h"
#include "desktop/sceneview/SceneGeometry.h"
#include "engine/render/Color.h"
#include "engine/render/ImageEffect.h"

#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Tessel::Engine {
class Camera;
}

namespace Tessel::Engine::Desktop {

class FontAtlas;
class GlProgram;
class GlTarget;
class TextureCache;

class SceneView {
public:
    SceneView(TextureCache& textures, FontAtlas& fonts);
    ~SceneView();
    SceneView(const SceneView&) = delete;
    SceneView& operator=(const SceneView&) = delete;

    // Records one camera's view of the scene in a window of this size (pixels). Sets the camera's
    // pixel size to the window's when it renders to the window.
    void Record(Camera& camera, glm::vec2 windowSize);
    // Draws what was recorded since the last Draw, in recording order, into the window's frame
    // buffer (bound, of `windowSize`), and forgets it.
    void Draw(glm::ivec2 windowSize);

    // Renderers other than axes (boxes, balls, routes) in the frame drawn last.
    std::size_t markerCount() const { return drawnMarkers; }
    // Labels and image-effect passes in the frame drawn last.
    std::size_t labelCount() const { return drawnLabels; }
    std::size_t effectPassCount() const { return drawnPasses; }
    // The mesh pass (meshes drawn in the last frame, failures).
    const MeshPass& meshPass() const { return meshes; }

private:
    struct Picture {
        unsigned int texture = 0;
        std::array<glm::vec2, 4> uv;  // for the window's lower-left, lower-right, upper-right, upper-left
        Color tint;
    };
    struct Occlusion {
        glm::vec3 centre{0.0f};
        float radius = 0.0f;
    };
    struct Label {
        glm::vec3 origin{0.0f};
        glm::quat rotation{1, 0, 0, 0};
        std::string text;
        Color color;
        float characterSize = 0.1f;
    };
    struct View {
        glm::vec2 size{0.0f};
        glm::mat4 viewProjection{1.0f};
        std::optional<std::array<Color, 2>> fill;  // top, bottom
        std::optional<Picture> picture;
        std::vector<ImageEffect::Pass> effect;  // empty: drawn straight into the window
        std::optional<Occlusion> occlusion;
        SceneGeometry geometry;
        std::vector<Label> labels;  // laid out when drawn, once the atlas holds their characters
        std::vector<MeshPass::Draw> meshDraws;
        float zoom = 1.0f;  // magnification of the world over a cropped picture (see above)
    };

    void RecordBackground(Camera& camera, View& view);
    void RecordMeshes(View& view, const Camera& camera);
    void RecordObjects(Camera& camera, View& view);
    void RecordLabels(Camera& camera, View& view);
    void RecordEffect(Camera& camera, View& view);
    void EnsurePrograms();
    void LayOutLabels(const View& view, SceneGeometry& into) const;
    void DrawView(const View& view, glm::ivec2 windowSize);
    void DrawVertices(const std::vector<SceneVertex>& vertices, unsigned int mode);
    void DrawEffect(const std::vector<ImageEffect::Pass>& passes, glm::ivec2 windowSize);
    GlProgram* EffectProgram(const std::string& shaderName);

    TextureCache& textures;
    FontAtlas& fonts;
    std::vector<View> views;
    MeshPass meshes;
    std::unique_ptr<GlProgram> sceneProgram;
    std::map<std::string, std::unique_ptr<GlProgram>> effectPrograms;
    std::set<std::string> warnedShaders;
    std::unique_ptr<GlTarget> sceneTarget;
    std::vector<std::unique_ptr<GlTarget>> temporaries;  // effect pictures 1, 2, ...
    unsigned int vertexArray = 0;
    unsigned int vertexBuffer = 0;
    std::size_t markers = 0;
    std::size_t labels = 0;
    std::size_t drawnMarkers = 0;
    std::size_t drawnLabels = 0;
    std::size_t passes = 0;
    std::size_t drawnPasses = 0;
};

}  // namespace Tessel::Engine::Desktop
