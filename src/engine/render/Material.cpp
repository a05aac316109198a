#include "engine/render/Material.h"

namespace Tessel::Engine {

Material::Material(std::string shader) : shaderName(std::move(shader)) {}

float Material::GetFloat(const std::string& property) const {
    const auto found = floats.find(property);
    return found == floats.end() ? 0.0f : found->second;
}

glm::vec4 Material::GetVector(const std::string& property) const {
    const auto found = vectors.find(property);
    return found == vectors.end() ? glm::vec4(0.0f) : found->second;
}

Color Material::GetColor(const std::string& property) const {
    const glm::vec4 v = GetVector(property);
    return {v.x, v.y, v.z, v.w};
}

glm::mat4 Material::GetMatrix(const std::string& property) const {
    const auto found = matrices.find(property);
    return found == matrices.end() ? glm::mat4(1.0f) : found->second;
}

std::shared_ptr<Texture2D> Material::GetTexture(const std::string& property) const {
    const auto found = textures.find(property);
    return found == textures.end() ? nullptr : found->second;
}

bool Material::HasProperty(const std::string& property) const {
    return floats.contains(property) || vectors.contains(property) || matrices.contains(property) ||
           textures.contains(property);
}

Color Material::color() const { return HasProperty("_Color") ? GetColor("_Color") : Color::White(); }

}  // namespace Tessel::Engine
