// Material: a shader name and named properties — floats, vectors (colours are vectors), matrices
// and textures — as the drawing backends and the CPU blit read them. "_Color" is the main colour,
// "_MainTex" the main texture. Copying a material copies its properties (textures stay shared).
//
// Ownership: a value; textures shared through std::shared_ptr. Thread affinity: main thread only.
#pragma once

#include "engine/render/Color.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Tessel::Engine {

class Texture2D;

class Material {
public:
    explicit Material(std::string shaderName = "Default");

    const std::string& shader() const { return shaderName; }
    void SetShader(std::string name) { shaderName = std::move(name); }
    std::string name;

    void SetFloat(const std::string& property, float value) { floats[property] = value; }
    void SetVector(const std::string& property, const glm::vec4& value) { vectors[property] = value; }
    void SetColor(const std::string& property, const Color& value) {
        vectors[property] = {value.r, value.g, value.b, value.a};
    }
    void SetMatrix(const std::string& property, const glm::mat4& value) { matrices[property] = value; }
    void SetTexture(const std::string& property, std::shared_ptr<Texture2D> value) {
        textures[property] = std::move(value);
    }

    // Unset properties read as 0, zero vector, identity matrix, none — like an unset shader uniform.
    float GetFloat(const std::string& property) const;
    glm::vec4 GetVector(const std::string& property) const;
    Color GetColor(const std::string& property) const;
    glm::mat4 GetMatrix(const std::string& property) const;
    std::shared_ptr<Texture2D> GetTexture(const std::string& property) const;
    bool HasProperty(const std::string& property) const;

    // "_Color" (white when unset) and "_MainTex".
    Color color() const;
    void SetColor(const Color& value) { SetColor("_Color", value); }
    std::shared_ptr<Texture2D> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture2D> value) { SetTexture("_MainTex", std::move(value)); }

private:
    std::string shaderName;
    std::map<std::string, float> floats;
    std::map<std::string, glm::vec4> vectors;
    std::map<std::string, glm::mat4> matrices;
    std::map<std::string, std::shared_ptr<Texture2D>> textures;
};

}  // namespace Tessel::Engine
