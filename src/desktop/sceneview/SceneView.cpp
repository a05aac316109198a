#include "desktop/sceneview/SceneView.h"

#include "base/Log.h"
#include "desktop/ui/FontAtlas.h"
#include "desktop/sceneview/GlProgram.h"
#include "desktop/sceneview/SceneShaders.h"
#include "desktop/TextureCache.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/OcclusionVolume.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Utf8.h"

#include <imgui.h>

#include <cmath>
#include <cstdint>

namespace Tessel::Engine::Desktop {

namespace {

constexpr Color skyTop{0.36f, 0.50f, 0.68f, 1};
constexpr Color skyBottom{0.74f, 0.78f, 0.82f, 1};
constexpr Color plateColor{0.04f, 0.05f, 0.08f, 0.62f};
constexpr float textPixelSize = 48.0f;  // the baked size labels are cut from

bool Culled(const Camera& camera, const GameObject& object) {
    const int layer = object.layer();
    return layer < 0 || layer > 31 || ((camera.cullingMask >> layer) & 1u) == 0;
}

Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Color RendererColor(const Renderer& renderer) {
    if (!renderer.sharedMaterial) return Color::White();
    const Material& material = *renderer.sharedMaterial;
    const Color base = material.HasProperty("_BaseColor") ? material.GetColor("_BaseColor") : Color::White();
    return Times(base, material.color());
}

}  // namespace

SceneView::SceneView(TextureCache& textures, FontAtlas& fonts) : textures(textures), fonts(fonts) {}

SceneView::~SceneView() {
    if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
    if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
}

void SceneView::Record(Camera& camera, glm::vec2 windowSize) {
    if (camera.targetTexture) return;  // draws into its texture, not the window
    camera.pixelWidth = static_cast<int>(windowSize.x);
    camera.pixelHeight = static_cast<int>(windowSize.y);
    View view;
    view.size = windowSize;
    view.viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
    SceneEye eye;
    eye.position = camera.transform()->position();
    eye.pixelsPerMetreAtOneMetre = camera.orthographic
                                       ? windowSize.y / (2.0f * camera.orthographicSize)
                                       : windowSize.y / (2.0f * std::tan(glm::radians(camera.fieldOfView) * 0.5f));
    view.geometry = SceneGeometry(eye);
    RecordBackground(camera, view);
    if (view.zoom != 1.0f) {
        glm::mat4 projection = camera.projectionMatrix();
        projection[0][0] *= view.zoom;
        projection[1][1] *= view.zoom;
        view.viewProjection = projection * camera.worldToCameraMatrix();
    }
    RecordMeshes(view, camera);
    RecordObjects(camera, view);
    RecordLabels(camera, view);
    RecordEffect(camera, view);
    views.push_back(std::move(view));
}

void SceneView::RecordBackground(Camera& camera, View& view) {
    switch (camera.clearFlags) {
    case CameraClearFlags::SolidColor: {
        const Color color{camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b, 1};
        view.fill = std::array<Color, 2>{color, color};
        break;
    }
    case CameraClearFlags::Skybox: view.fill = std::array<Color, 2>{skyTop, skyBottom}; break;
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
    view.zoom = 1.0f / keep.y;
    Picture shown;
    shown.texture = texture;
    shown.tint = tint;
    const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 cropped = glm::vec2(0.5f) + (corners[i] - glm::vec2(0.5f)) * keep;
        glm::vec2 uv = glm::vec2(display * glm::vec4(cropped, 0.0f, 1.0f));
        if (scaleOffset)
            uv = uv * glm::vec2(scaleOffset->x, scaleOffset->y) + glm::vec2(scaleOffset->z, scaleOffset->w);
        shown.uv[static_cast<std::size_t>(i)] = uv;
    }
    view.picture = shown;
}

void SceneView::RecordMeshes(View& view, const Camera& camera) {
    for (const MeshRenderer* tile : GameObject::FindObjectsOfType<MeshRenderer>()) {
        if (!tile->isActiveAndEnabled() || !tile->Mesh || !tile->material() || Culled(camera, *tile->gameObject()))
            continue;
        view.meshDraws.push_back(
            {tile->Mesh, tile->transform()->localToWorldMatrix(), view.viewProjection, tile->material()->color()});
    }
}

void SceneView::RecordObjects(Camera& camera, View& view) {
    SceneGeometry& geometry = view.geometry;
    for (const OcclusionVolume* volume : GameObject::FindObjectsOfType<OcclusionVolume>()) {
        if (!volume->isActiveAndEnabled() || Culled(camera, *volume->gameObject())) continue;
        const Transform& transform = *volume->transform();
        view.occlusion = Occlusion{transform.position(), 0.5f * std::abs(transform.lossyScale().x)};
        break;
    }
    for (const Renderer* renderer : GameObject::FindObjectsOfType<Renderer>()) {
        if (!renderer->isActiveAndEnabled() || Culled(camera, *renderer->gameObject())) continue;
        const Transform& transform = *renderer->transform();
        if (renderer->gameObject()->GetComponent<TextMesh>()) continue;  // a label's text shader: drawn as text
        const glm::mat4 model = transform.localToWorldMatrix();
        const Color color = RendererColor(*renderer);
        switch (renderer->mesh) {
        case MeshKind::Cube: geometry.Box(model, color, renderer->wireframe ? 0.0f : 0.22f); break;
        case MeshKind::Sphere: geometry.Sphere(model, color); break;
        case MeshKind::Line:
        case MeshKind::Arrow:
            geometry.Line(glm::vec3(model * glm::vec4(0, 0, 0, 1)), glm::vec3(model * glm::vec4(0, 0, 1, 1)), color,
                          7.0f, renderer->mesh == MeshKind::Arrow);
            break;
        case MeshKind::Axis: geometry.Axis(model); break;
        }
        if (renderer->mesh != MeshKind::Axis) ++markers;
    }
}

void SceneView::RecordLabels(Camera& camera, View& view) {
    for (const TextMesh* label : GameObject::FindObjectsOfType<TextMesh>()) {
        if (!label->isActiveAndEnabled() || label->text.empty() || Culled(camera, *label->gameObject())) continue;
        fonts.Require(label->text);  // a new character is baked before the frame is drawn
        const Transform& transform = *label->transform();
        view.labels.push_back(
            {transform.position(), transform.rotation(), label->text, label->color, label->characterSize});
        ++labels;
    }
}

void SceneView::LayOutLabels(const View& view, SceneGeometry& into) const {
    const ImFont* font = fonts.FontFor(textPixelSize);
    if (!font) return;
    for (const Label& label : view.labels) {
        const float metresPerPixel = label.characterSize / font->FontSize;
        const std::vector<char32_t> codes = Utf8::Decode(label.text);
        float width = 0.0f;
        for (char32_t code : codes) {
            width += font->GetCharAdvance(code <= 0xFFFF ? static_cast<ImWchar>(code) : static_cast<ImWchar>('?'));
        }
        // Centred on the object: the line's box is [-w/2, w/2] x [-h/2, h/2] in metres, read from
        // -z (seen from there, local +x runs to the viewer's right); the plate lies just behind it.
        const float halfWidth = 0.5f * width * metresPerPixel;
        const float halfHeight = 0.5f * label.characterSize;
        const float margin = label.characterSize * 0.25f;
        into.Plate(label.origin, label.rotation, {-halfWidth - margin, -halfHeight - margin * 0.5f},
                   {halfWidth + margin, halfHeight + margin * 0.5f}, label.characterSize * 0.02f, plateColor);
        float pen = 0.0f;
        for (char32_t code : codes) {
            const ImFontGlyph* glyph =
                font->FindGlyph(code <= 0xFFFF ? static_cast<ImWchar>(code) : static_cast<ImWchar>('?'));
            if (!glyph) continue;
            if (glyph->Visible) {
                const glm::vec2 low{-halfWidth + (pen + glyph->X0) * metresPerPixel,
                                    halfHeight - glyph->Y1 * metresPerPixel};
                const glm::vec2 high{-halfWidth + (pen + glyph->X1) * metresPerPixel,
                                     halfHeight - glyph->Y0 * metresPerPixel};
                into.Glyph(label.origin, label.rotation, low, high, {glyph->U0, glyph->V1}, {glyph->U1, glyph->V0},
                           label.color);
            }
            pen += glyph->AdvanceX;
        }
    }
}

void SceneView::RecordEffect(Camera& camera, View& view) {
    auto* effect = camera.gameObject()->GetComponent<ImageEffect>();
    if (!effect || !effect->isActiveAndEnabled()) return;
    std::vector<ImageEffect::Pass> chain = effect->Passes();
    for (const ImageEffect::Pass& pass : chain) {
        const std::string shader = pass.material ? pass.material->shader() : std::string("(no material)");
        bool known = false;
        for (const auto& entry : Shaders::effectShaders) known = known || shader == entry.shaderName;
        if (!known) {
            if (warnedShaders.insert(shader).second)
                Log::Warning("The window has no image-effect shader \"{}\"; the effect is not drawn", shader);
            return;
        }
    }
    if (chain.empty()) return;
    effect->PrepareFrame(Time::deltaTime(), static_cast<int>(view.size.x), static_cast<int>(view.size.y));
    view.effect = std::move(chain);
}

void SceneView::EnsurePrograms() {
    if (sceneProgram) return;
    sceneProgram = std::make_unique<GlProgram>("scene", Shaders::sceneVertex, Shaders::sceneFragment);
    sceneTarget = std::make_unique<GlTarget>();
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex),
                          reinterpret_cast<const void*>(offsetof(SceneVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(SceneVertex),
                          reinterpret_cast<const void*>(offsetof(SceneVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SceneVertex),
                          reinterpret_cast<const void*>(offsetof(SceneVertex, uv)));
    glBindVertexArray(0);
}

void SceneView::DrawVertices(const std::vector<SceneVertex>& vertices, unsigned int mode) {
    if (vertices.empty()) return;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SceneVertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
}

void SceneView::Draw(glm::ivec2 windowSize) {
    if (!views.empty()) {
        EnsurePrograms();
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        for (const View& view : views) DrawView(view, windowSize);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, windowSize.x, windowSize.y);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glBindVertexArray(0);
        glUseProgram(0);
    }
    meshes.EndFrame();
    views.clear();
    drawnMarkers = markers;
    drawnLabels = labels;
    drawnPasses = passes;
    markers = 0;
    labels = 0;
    passes = 0;
}

void SceneView::DrawView(const View& view, glm::ivec2 windowSize) {
    const bool postProcess = !view.effect.empty();
    if (postProcess) {
        // The view goes into a target first; what earlier cameras drew is its starting picture only
        // when this camera clears nothing, which the validation scene never asks for.
        sceneTarget->Bind(windowSize.x, windowSize.y, true);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, windowSize.x, windowSize.y);
    }
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    sceneProgram->Use();
    glUniform1i(sceneProgram->Uniform("uAtlas"), 0);
    glActiveTexture(GL_TEXTURE0);
    const GLint viewProjection = sceneProgram->Uniform("uViewProjection");
    const GLint textured = sceneProgram->Uniform("uTextured");
    const GLint occlude = sceneProgram->Uniform("uOcclude");
    const glm::mat4 identity(1.0f);

    // Screen-space layers: fill and camera image, in clip coordinates.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUniformMatrix4fv(viewProjection, 1, GL_FALSE, &identity[0][0]);
    glUniform1i(occlude, 0);
    if (view.fill) {
        const auto& [top, bottom] = *view.fill;
        const glm::vec4 t{top.r, top.g, top.b, 1};
        const glm::vec4 b{bottom.r, bottom.g, bottom.b, 1};
        glUniform1i(textured, 0);
        DrawVertices({{{-1, -1, 0}, b, {0, 0}},
                      {{1, -1, 0}, b, {0, 0}},
                      {{1, 1, 0}, t, {0, 0}},
                      {{-1, -1, 0}, b, {0, 0}},
                      {{1, 1, 0}, t, {0, 0}},
                      {{-1, 1, 0}, t, {0, 0}}},
                     GL_TRIANGLES);
    }
    if (view.picture) {
        const Picture& p = *view.picture;
        const glm::vec4 tint{p.tint.r, p.tint.g, p.tint.b, p.tint.a};
        glUniform1i(textured, 1);
        glBindTexture(GL_TEXTURE_2D, p.texture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawVertices({{{-1, -1, 0}, tint, p.uv[0]},
                      {{1, -1, 0}, tint, p.uv[1]},
                      {{1, 1, 0}, tint, p.uv[2]},
                      {{-1, -1, 0}, tint, p.uv[0]},
                      {{1, 1, 0}, tint, p.uv[2]},
                      {{-1, 1, 0}, tint, p.uv[3]}},
                     GL_TRIANGLES);
        glDisable(GL_BLEND);
    }

    // The map's mesh, whose depth the world is then tested against.
    if (!view.meshDraws.empty()) {
        meshes.Render(view.meshDraws);
        sceneProgram->Use();
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    }

    // The world, depth-tested.
    glUniformMatrix4fv(viewProjection, 1, GL_FALSE, &view.viewProjection[0][0]);
    if (view.occlusion) {
        glUniform1i(occlude, 1);
        glUniform3f(sceneProgram->Uniform("uOcclusionCentre"), view.occlusion->centre.x, view.occlusion->centre.y,
                    view.occlusion->centre.z);
        glUniform1f(sceneProgram->Uniform("uOcclusionRadius"), view.occlusion->radius);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glUniform1i(textured, 0);
    DrawVertices(view.geometry.solid(), GL_TRIANGLES);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawVertices(view.geometry.translucent(), GL_TRIANGLES);
    if (!view.labels.empty()) {
        SceneGeometry text;
        LayOutLabels(view, text);
        DrawVertices(text.plates(), GL_TRIANGLES);
        glUniform1i(textured, 1);
        glBindTexture(GL_TEXTURE_2D,
                      static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(ImGui::GetIO().Fonts->TexID)));
        DrawVertices(text.text(), GL_TRIANGLES);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    if (postProcess) DrawEffect(view.effect, windowSize);
}

GlProgram* SceneView::EffectProgram(const std::string& shaderName) {
    auto found = effectPrograms.find(shaderName);
    if (found != effectPrograms.end()) return found->second.get();
    for (const auto& entry : Shaders::effectShaders) {
        if (shaderName != entry.shaderName) continue;
        auto program = std::make_unique<GlProgram>(entry.shaderName, Shaders::screenVertex, entry.fragment);
        return effectPrograms.emplace(shaderName, std::move(program)).first->second.get();
    }
    return nullptr;
}

void SceneView::DrawEffect(const std::vector<ImageEffect::Pass>& chain, glm::ivec2 windowSize) {
    const glm::vec4 white(1.0f);
    const std::vector<SceneVertex> screen{{{-1, -1, 0}, white, {0, 0}}, {{1, -1, 0}, white, {1, 0}},
                                          {{1, 1, 0}, white, {1, 1}},   {{-1, -1, 0}, white, {0, 0}},
                                          {{1, 1, 0}, white, {1, 1}},   {{-1, 1, 0}, white, {0, 1}}};
    auto picture = [&](int index) -> GLuint {
        if (index == ImageEffect::Source) return sceneTarget->texture();
        if (index <= 0 || static_cast<std::size_t>(index) > temporaries.size()) return 0;
        return temporaries[static_cast<std::size_t>(index) - 1]->texture();
    };
    for (const ImageEffect::Pass& pass : chain) {
        const Shaders::EffectShader* entry = nullptr;
        for (const auto& candidate : Shaders::effectShaders) {
            if (pass.material->shader() == candidate.shaderName) entry = &candidate;
        }
        GlProgram* program = EffectProgram(pass.material->shader());
        if (!entry || !program) continue;
        if (pass.to == ImageEffect::Destination) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, windowSize.x, windowSize.y);
        } else if (pass.to > 0) {
            while (temporaries.size() < static_cast<std::size_t>(pass.to))
                temporaries.push_back(std::make_unique<GlTarget>());
            temporaries[static_cast<std::size_t>(pass.to) - 1]->Bind(windowSize.x, windowSize.y, false);
        } else {
            continue;  // the camera's picture is never drawn into
        }
        program->Use();
        glUniform2f(program->Uniform("uTexel"), 1.0f / static_cast<float>(windowSize.x),
                    1.0f / static_cast<float>(windowSize.y));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, picture(pass.from));
        glUniform1i(program->Uniform("_MainTex"), 0);
        int unit = 1;
        for (const auto& [name, index] : pass.inputs) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, picture(index));
            glUniform1i(program->Uniform(name.c_str()), unit);
            ++unit;
        }
        for (const char* name : entry->floats) {
            if (name) glUniform1f(program->Uniform(name), pass.material->GetFloat(name));
        }
        for (const char* name : entry->vectors) {
            if (!name) continue;
            const glm::vec4 v = pass.material->GetVector(name);
            glUniform4f(program->Uniform(name), v.x, v.y, v.z, v.w);
        }
        DrawVertices(screen, GL_TRIANGLES);
        ++passes;
    }
    glActiveTexture(GL_TEXTURE0);
    // The temporaries are the frame's: a later view starts them afresh.
}

}  // namespace Tessel::Engine::Desktop
