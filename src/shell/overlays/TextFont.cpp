#include "shell/overlays/TextFont.h"

#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/GameObject.h"

namespace Tessel::Vela::Validation {

void TextFont::Awake() {
    Engine::Renderer* renderer = GetComponent<Engine::Renderer>();
    if (!renderer) renderer = gameObject()->AddComponent<Engine::Renderer>();
    // A material of its own: labels must not share the annotations' tinted one.
    auto material = std::make_shared<Engine::Material>(ShaderName);
    const Engine::TextMesh* text = GetComponent<Engine::TextMesh>();
    material->SetColor(text ? text->color : Engine::Color::White());
    renderer->sharedMaterial = std::move(material);
}

}  // namespace Tessel::Vela::Validation
