#include "desktop/sceneview/SceneGeometry.h"

#include <algorithm>
#include <cmath>

namespace Tessel::Engine::Desktop {

namespace {

glm::vec4 V4(const Color& c) { return {c.r, c.g, c.b, c.a}; }
glm::vec3 At(const glm::mat4& m, const glm::vec3& p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

constexpr float pi = 3.14159265358979f;

}  // namespace

void SceneGeometry::Clear() {
    solidVertices.clear();
    translucentVertices.clear();
    textVertices.clear();
    plateVertices.clear();
}

float SceneGeometry::WidthAt(const glm::vec3& point, float pixels) const {
    const float distance = std::max(0.05f, glm::distance(point, eye.position));
    return pixels * distance / std::max(1.0f, eye.pixelsPerMetreAtOneMetre);
}

float SceneGeometry::Light(const glm::vec3& normal) const {
    // Light from above, slightly from the viewer's side: tops bright, undersides dim, never black.
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const float facing = std::abs(glm::dot(glm::normalize(normal), up));
    return 0.6f + 0.4f * facing;
}

void SceneGeometry::Triangle(std::vector<SceneVertex>& into, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                             const glm::vec4& color) {
    into.push_back({a, color, {0, 0}});
    into.push_back({b, color, {0, 0}});
    into.push_back({c, color, {0, 0}});
}

void SceneGeometry::Box(const glm::mat4& model, const Color& color, float faceAlpha) {
    glm::vec3 corner[8];
    for (int i = 0; i < 8; ++i) {
        corner[i] = At(model, {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    }
    // Faces as corner indices (two triangles each).
    static constexpr int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    if (faceAlpha > 0.0f) {
        for (const auto& f : faces) {
            const glm::vec3 normal = glm::cross(corner[f[1]] - corner[f[0]], corner[f[2]] - corner[f[0]]);
            const float light = glm::dot(normal, normal) > 0.0f ? Light(normal) : 1.0f;
            const glm::vec4 shade{color.r * light, color.g * light, color.b * light, faceAlpha};
            Triangle(translucentVertices, corner[f[0]], corner[f[1]], corner[f[2]], shade);
            Triangle(translucentVertices, corner[f[0]], corner[f[2]], corner[f[3]], shade);
        }
    }
    for (int i = 0; i < 8; ++i) {
        for (int bit : {1, 2, 4}) {
            if (i & bit) continue;
            Line(corner[i], corner[i | bit], color, 2.5f);
        }
    }
}

void SceneGeometry::Sphere(const glm::mat4& model, const Color& color) {
    constexpr int rings = 10;
    constexpr int segments = 16;
    auto point = [&](int ring, int segment, glm::vec3& normal) {
        const float theta = pi * static_cast<float>(ring) / rings;
        const float phi = 2.0f * pi * static_cast<float>(segment) / segments;
        normal = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        return At(model, normal * 0.5f);
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            glm::vec3 n[4];
            const glm::vec3 p0 = point(r, s, n[0]);
            const glm::vec3 p1 = point(r + 1, s, n[1]);
            const glm::vec3 p2 = point(r + 1, s + 1, n[2]);
            const glm::vec3 p3 = point(r, s + 1, n[3]);
            const glm::vec3 normal = n[0] + n[1] + n[2] + n[3];
            // Lit by height on the ball: a bright cap, a darker underside.
            const float light = 0.55f + 0.45f * (0.5f + 0.5f * normal.y / std::max(1e-6f, glm::length(normal)));
            const glm::vec4 shade{color.r * light, color.g * light, color.b * light, color.a};
            Triangle(solidVertices, p0, p1, p2, shade);
            Triangle(solidVertices, p0, p2, p3, shade);
        }
    }
}

void SceneGeometry::Line(const glm::vec3& a, const glm::vec3& b, const Color& color, float pixels, bool arrows) {
    const glm::vec3 along = b - a;
    const float length = glm::length(along);
    if (length < 1e-6f) return;
    const glm::vec3 direction = along / length;
    auto sideAt = [&](const glm::vec3& p, float px) {
        glm::vec3 side = glm::cross(direction, eye.position - p);
        const float size = glm::length(side);
        side = size > 1e-6f ? side / size : glm::vec3(1, 0, 0);
        return side * (WidthAt(p, px) * 0.5f);
    };
    const glm::vec3 sa = sideAt(a, pixels);
    const glm::vec3 sb = sideAt(b, pixels);
    const glm::vec4 c = V4(color);
    Triangle(solidVertices, a - sa, a + sa, b + sb, c);
    Triangle(solidVertices, a - sa, b + sb, b - sb, c);
    if (!arrows) return;
    // Chevrons every 0.4 m (at least one, in the middle), pointing from a to b.
    const int count = std::max(1, static_cast<int>(length / 0.4f));
    const glm::vec4 bright{std::min(1.0f, color.r * 0.4f + 0.6f), std::min(1.0f, color.g * 0.4f + 0.6f),
                           std::min(1.0f, color.b * 0.4f + 0.6f), color.a};
    for (int i = 0; i < count; ++i) {
        const glm::vec3 centre = a + along * ((static_cast<float>(i) + 0.5f) / static_cast<float>(count));
        const float size = std::min(0.12f, length * 0.4f);
        const glm::vec3 side = glm::normalize(sideAt(centre, 1.0f));
        const glm::vec3 tip = centre + direction * (size * 0.5f);
        const glm::vec3 back = centre - direction * (size * 0.5f);
        const glm::vec3 wingA = back + side * (size * 0.6f);
        const glm::vec3 wingB = back - side * (size * 0.6f);
        Triangle(solidVertices, tip, wingA, wingB, bright);
    }
}

void SceneGeometry::Axis(const glm::mat4& model) {
    const glm::vec3 origin = At(model, {0, 0, 0});
    Line(origin, At(model, {1, 0, 0}), {0.95f, 0.2f, 0.2f, 1}, 3.0f);
    Line(origin, At(model, {0, 1, 0}), {0.2f, 0.9f, 0.25f, 1}, 3.0f);
    Line(origin, At(model, {0, 0, 1}), {0.25f, 0.45f, 1.0f, 1}, 3.0f);
}

void SceneGeometry::Glyph(const glm::vec3& origin, const glm::quat& rotation, glm::vec2 low, glm::vec2 high,
                          glm::vec2 uvLow, glm::vec2 uvHigh, const Color& color) {
    const glm::vec3 p00 = origin + rotation * glm::vec3(low.x, low.y, 0);
    const glm::vec3 p10 = origin + rotation * glm::vec3(high.x, low.y, 0);
    const glm::vec3 p11 = origin + rotation * glm::vec3(high.x, high.y, 0);
    const glm::vec3 p01 = origin + rotation * glm::vec3(low.x, high.y, 0);
    const glm::vec4 c = V4(color);
    textVertices.push_back({p00, c, {uvLow.x, uvLow.y}});
    textVertices.push_back({p10, c, {uvHigh.x, uvLow.y}});
    textVertices.push_back({p11, c, {uvHigh.x, uvHigh.y}});
    textVertices.push_back({p00, c, {uvLow.x, uvLow.y}});
    textVertices.push_back({p11, c, {uvHigh.x, uvHigh.y}});
    textVertices.push_back({p01, c, {uvLow.x, uvHigh.y}});
}

void SceneGeometry::Plate(const glm::vec3& origin, const glm::quat& rotation, glm::vec2 low, glm::vec2 high,
                          float depth, const Color& color) {
    const glm::vec3 p00 = origin + rotation * glm::vec3(low.x, low.y, depth);
    const glm::vec3 p10 = origin + rotation * glm::vec3(high.x, low.y, depth);
    const glm::vec3 p11 = origin + rotation * glm::vec3(high.x, high.y, depth);
    const glm::vec3 p01 = origin + rotation * glm::vec3(low.x, high.y, depth);
    const glm::vec4 c = V4(color);
    Triangle(plateVertices, p00, p10, p11, c);
    Triangle(plateVertices, p00, p11, p01, c);
}

}  // namespace Tessel::Engine::Desktop
