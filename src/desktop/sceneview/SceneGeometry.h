// SceneGeometry: the triangles of the 3D view, built on the CPU each frame in world space and drawn
// by SceneView in one pass per kind. Lines are camera-facing ribbons whose width is given in pixels
// (so that an edge stays visible far away and does not swell close by); solids are shaded by a light
// that sits above and behind the viewer.
//
//   Box            translucent faces and ribbon edges of the unit cube through a model matrix
//   Sphere         a shaded ball of diameter 1 through a model matrix
//   Line           a ribbon from a to b; with `arrows`, chevrons along it point from a to b
//   Axis           red x, green y, blue z from the model's origin along its unit axes
//   Text           glyph quads of the window's font atlas (see SceneView) on the x-y plane of a pose
//
// Plain data and pure functions. Thread affinity: any (the data is not shared).
#pragma once

#include "engine/render/Color.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace Tessel::Engine::Desktop {

struct SceneVertex {
    glm::vec3 position;
    glm::vec4 color;
    glm::vec2 uv;  // font atlas coordinates (text only)
};

// How one camera sees: for pixel-sized ribbons and light.
struct SceneEye {
    glm::vec3 position{0.0f};
    float pixelsPerMetreAtOneMetre = 800.0f;  // window height / (2 tan(fov / 2))
};

class SceneGeometry {
public:
    explicit SceneGeometry(SceneEye eye = {}) : eye(eye) {}

    void Box(const glm::mat4& model, const Color& color, float faceAlpha);
    void Sphere(const glm::mat4& model, const Color& color);
    void Line(const glm::vec3& a, const glm::vec3& b, const Color& color, float pixels, bool arrows = false);
    void Axis(const glm::mat4& model);
    // A quad of the text plane (local x right, y up) from `low` to `high`, textured from uvLow to uvHigh.
    void Glyph(const glm::vec3& origin, const glm::quat& rotation, glm::vec2 low, glm::vec2 high, glm::vec2 uvLow,
               glm::vec2 uvHigh, const Color& color);
    void Plate(const glm::vec3& origin, const glm::quat& rotation, glm::vec2 low, glm::vec2 high, float depth,
               const Color& color);

    void Clear();
    const std::vector<SceneVertex>& solid() const { return solidVertices; }
    const std::vector<SceneVertex>& translucent() const { return translucentVertices; }
    const std::vector<SceneVertex>& text() const { return textVertices; }
    const std::vector<SceneVertex>& plates() const { return plateVertices; }

    // World width of `pixels` at this point (for ribbons).
    float WidthAt(const glm::vec3& point, float pixels) const;

private:
    void Triangle(std::vector<SceneVertex>& into, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                  const glm::vec4& color);
    float Light(const glm::vec3& normal) const;

    SceneEye eye;
    std::vector<SceneVertex> solidVertices;
    std::vector<SceneVertex> translucentVertices;
    std::vector<SceneVertex> textVertices;
    std::vector<SceneVertex> plateVertices;
};

}  // namespace Tessel::Engine::Desktop
