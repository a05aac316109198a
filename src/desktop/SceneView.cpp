#include "desktop/SceneView.h"

#include "desktop/TextureCache.h"
#include "engine/Camera.h"
#include "engine/CameraBackground.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/RenderTexture.h"
#include "engine/Texture2D.h"
#include "mapscene/AnnotationNode.h"
#include "mapscene/NavPointGraphRoute.h"

#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <optional>

namespace Tessel::Engine::Desktop {

namespace {

constexpr Color skyTop{0.36f, 0.50f, 0.68f, 1};
constexpr Color skyBottom{0.74f, 0.78f, 0.82f, 1};
constexpr Color cubeColor{1.0f, 0.60f, 0.15f, 1};
constexpr Color pointColor{0.15f, 0.85f, 1.0f, 1};
constexpr Color routeColor{0.25f, 0.95f, 0.35f, 1};

ImU32 ToU32(const Color& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }
ImVec2 V(glm::vec2 p) { return ImVec2(p.x, p.y); }

// World points to window pixels through one camera, with segments clipped at the near plane.
struct Projector {
    glm::mat4 view;
    glm::mat4 projection;
    float nearPlane;
    glm::vec2 size;

    explicit Projector(const Camera& camera, glm::vec2 windowSize)
        : view(camera.worldToCameraMatrix()), projection(camera.projectionMatrix()),
          nearPlane(camera.nearClipPlane), size(windowSize) {}

    glm::vec3 ToView(const glm::vec3& world) const { return glm::vec3(view * glm::vec4(world, 1.0f)); }
    glm::vec2 ToWindow(const glm::vec3& viewPoint) const {
        const glm::vec4 clip = projection * glm::vec4(viewPoint, 1.0f);
        const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
        return {(clip.x / w * 0.5f + 0.5f) * size.x, (0.5f - clip.y / w * 0.5f) * size.y};
    }
    // The view space looks down -z: a point is in front when z < -near.
    std::optional<glm::vec2> Point(const glm::vec3& world) const {
        const glm::vec3 v = ToView(world);
        if (v.z > -nearPlane) return std::nullopt;
        return ToWindow(v);
    }
    bool Segment(const glm::vec3& worldA, const glm::vec3& worldB, glm::vec2& a, glm::vec2& b) const {
        glm::vec3 va = ToView(worldA);
        glm::vec3 vb = ToView(worldB);
        const float limit = -nearPlane;
        if (va.z > limit && vb.z > limit) return false;
        if (va.z > limit) va = vb + (va - vb) * ((limit - vb.z) / (va.z - vb.z));
        if (vb.z > limit) vb = va + (vb - va) * ((limit - va.z) / (vb.z - va.z));
        a = ToWindow(va);
        b = ToWindow(vb);
        return true;
    }
};

// Each layer from 0 to 31 owns one bit of the mask: layer 5 is visible when bit 5 is set. Layers
// outside that range count as culled, and testing them first keeps the shift within the width of
// the mask.
bool Culled(const Camera& camera, const GameObject& object) {
    const int layer = object.layer();
    return layer < 0 || layer > 31 || ((camera.cullingMask >> layer) & 1u) == 0;
}

}  // namespace

void SceneView::Record(Camera& camera, glm::vec2 windowSize) {
    if (camera.targetTexture) return;  // draws into its texture, not the window
    camera.pixelWidth = static_cast<int>(windowSize.x);
    camera.pixelHeight = static_cast<int>(windowSize.y);
    View view;
    view.size = windowSize;
    RecordBackground(camera, view);
    RecordMarkers(camera, view);
    views.push_back(std::move(view));
}

void SceneView::RecordBackground(Camera& camera, View& view) {
    switch (camera.clearFlags) {
    case CameraClearFlags::SolidColor: {
        const Color color{camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b, 1};
        view.fills.push_back({color, color});
        break;
    }
    case CameraClearFlags::Skybox: view.fills.push_back({skyTop, skyBottom}); break;
    case CameraClearFlags::Depth:
    case CameraClearFlags::Nothing: break;
    }

    const auto* background = camera.gameObject()->GetComponent<CameraBackground>();
    if (!background || !background->isActiveAndEnabled()) return;
    unsigned int texture = 0;
    int width = 0;
    int height = 0;
    glm::mat4 display(1.0f);
    std::optional<glm::vec4> scaleOffset;
    Color tint = Color::White();
    if (background->material && background->material->mainTexture()) {
        const Material& material = *background->material;
        const auto picture = material.mainTexture();
        texture = textures.Get(picture);
        width = picture->width();
        height = picture->height();
        if (material.HasProperty("_DisplayTransform")) display = material.GetMatrix("_DisplayTransform");
        if (material.HasProperty("_MainTex_ST")) scaleOffset = material.GetVector("_MainTex_ST");
        if (material.HasProperty("_Color")) tint = material.GetColor("_Color");
    } else if (background->texture) {
        texture = textures.Get(background->texture);
        width = background->texture->width();
        height = background->texture->height();
    } else if (background->renderTexture) {
        texture = textures.Get(background->renderTexture);
        width = background->renderTexture->width();
        height = background->renderTexture->height();
    }
    if (texture == 0 || width <= 0 || height <= 0 || view.size.x <= 0 || view.size.y <= 0) return;

    // A display transform that turns the picture a quarter turn swaps the aspect it is seen with.
    const glm::vec4 across = display * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    const bool turned = std::abs(across.y) > std::abs(across.x);
    const float pictureAspect = turned ? static_cast<float>(height) / static_cast<float>(width)
                                       : static_cast<float>(width) / static_cast<float>(height);
    const float viewAspect = view.size.x / view.size.y;
    // Cover the view: the picture's longer side (relative to the view) is cropped around its centre.
    const glm::vec2 keep = pictureAspect > viewAspect ? glm::vec2(viewAspect / pictureAspect, 1.0f)
                                                      : glm::vec2(1.0f, pictureAspect / viewAspect);
    Picture shown;
    shown.texture = texture;
    shown.tint = tint;
    const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 cropped = glm::vec2(0.5f) + (corners[i] - glm::vec2(0.5f)) * keep;
        glm::vec2 uv = glm::vec2(display * glm::vec4(cropped, 0.0f, 1.0f));
        if (scaleOffset) uv = uv * glm::vec2(scaleOffset->x, scaleOffset->y) + glm::vec2(scaleOffset->z, scaleOffset->w);
        shown.uv[static_cast<std::size_t>(i)] = uv;
    }
    view.pictures.push_back(shown);
}

void SceneView::RecordMarkers(Camera& camera, View& view) {
    const Projector projector(camera, view.size);
    for (const MapScene::AnnotationNode* node : GameObject::FindObjectsOfType<MapScene::AnnotationNode>()) {
        if (!node->isActiveAndEnabled() || Culled(camera, *node->gameObject())) continue;
        const Transform& transform = *node->transform();
        if (node->Info.Geometry == MapScene::GeometryType::Point) {
            if (const auto at = projector.Point(transform.position())) {
                view.dots.push_back({*at, 6.0f, pointColor});
                ++markers;
            }
            continue;
        }
        const glm::mat4 toWorld = transform.localToWorldMatrix();
        glm::vec3 corners[8];
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 local{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
            corners[i] = glm::vec3(toWorld * glm::vec4(local, 1.0f));
        }
        bool any = false;
        for (int i = 0; i < 8; ++i) {
            for (int bit : {1, 2, 4}) {
                const int j = i | bit;
                if (j == i) continue;
                glm::vec2 a;
                glm::vec2 b;
                if (projector.Segment(corners[i], corners[j], a, b)) {
                    view.lines.push_back({a, b, cubeColor, 2.0f});
                    any = true;
                }
            }
        }
        if (any) ++markers;
    }
    for (const MapScene::NavPointGraphRoute* route : GameObject::FindObjectsOfType<MapScene::NavPointGraphRoute>()) {
        if (!route->isActiveAndEnabled() || Culled(camera, *route->gameObject())) continue;
        const Transform& transform = *route->transform();
        glm::vec2 a;
        glm::vec2 b;
        if (projector.Segment(transform.TransformPoint({0, 0, 0}), transform.TransformPoint({0, 0, 1}), a, b)) {
            view.lines.push_back({a, b, routeColor, 4.0f});
            ++markers;
        }
    }
}

void SceneView::Emit(ImDrawList& list) {
    for (const View& view : views) {
        const ImVec2 low(0, 0);
        const ImVec2 high(view.size.x, view.size.y);
        for (const Fill& fill : view.fills) {
            list.AddRectFilledMultiColor(low, high, ToU32(fill.top), ToU32(fill.top), ToU32(fill.bottom),
                                         ToU32(fill.bottom));
        }
        for (const Picture& picture : view.pictures) {
            const auto& uv = picture.uv;
            list.AddImageQuad(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(picture.texture)),
                              ImVec2(0, 0), ImVec2(high.x, 0), high, ImVec2(0, high.y), V(uv[3]), V(uv[2]), V(uv[1]),
                              V(uv[0]), ToU32(picture.tint));
        }
        for (const Line& line : view.lines) list.AddLine(V(line.a), V(line.b), ToU32(line.color), line.width);
        for (const Dot& dot : view.dots) list.AddCircleFilled(V(dot.at), dot.radius, ToU32(dot.color), 16);
    }
    views.clear();
    drawnMarkers = markers;
    markers = 0;
}

}  // namespace Tessel::Engine::Desktop
