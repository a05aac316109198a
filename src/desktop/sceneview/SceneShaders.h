// The GLSL 3.30 sources of the 3D pass: the scene shader (coloured or font-textured triangles, with
// the occlusion sphere), and the image-effect programs by the shader names materials give
// (effectShaders below). Each effect program draws a full-screen quad, reads its picture as
// "_MainTex" and gets "uTexel" (one pixel in texture units) besides the material's properties it
// lists. The scan-line effect's three: edge detection ("_SampleDistance" in pixels), a blur of the
// edges ("_SampleDistance" widens it), and the two rings ("_FadeR_1", "_FadeR_2" in units of the
// screen's longer half-side from its centre) lighting the blurred edges ("_EffectTex") in
// "_ScanColor1" / "_ScanColor2" over the picture.
#pragma once

namespace Tessel::Engine::Desktop::Shaders {

inline constexpr const char* sceneVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec2 vUv;
out vec3 vWorld;
void main() {
    vColor = aColor;
    vUv = aUv;
    vWorld = aPosition;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* sceneFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
in vec3 vWorld;
uniform sampler2D uAtlas;
uniform int uTextured;
uniform int uOcclude;
uniform vec3 uOcclusionCentre;
uniform float uOcclusionRadius;
out vec4 outColor;
void main() {
    if (uOcclude == 1 && distance(vWorld, uOcclusionCentre) > uOcclusionRadius) discard;
    vec4 c = vColor;
    if (uTextured == 1) c *= texture(uAtlas, vUv);
    outColor = c;
}
)";

inline constexpr const char* screenVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPosition.xy, 0.0, 1.0);
}
)";

inline constexpr const char* edgeFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D _MainTex;
uniform vec2 uTexel;
uniform float _SampleDistance;
out vec4 outColor;
float L(vec2 offset) {
    return dot(texture(_MainTex, vUv + offset * uTexel * _SampleDistance).rgb, vec3(0.299, 0.587, 0.114));
}
void main() {
    float tl = L(vec2(-1, 1)), t = L(vec2(0, 1)), tr = L(vec2(1, 1));
    float l = L(vec2(-1, 0)), r = L(vec2(1, 0));
    float bl = L(vec2(-1, -1)), b = L(vec2(0, -1)), br = L(vec2(1, -1));
    float gx = (tr + 2.0 * r + br) - (tl + 2.0 * l + bl);
    float gy = (tl + 2.0 * t + tr) - (bl + 2.0 * b + br);
    float e = clamp(length(vec2(gx, gy)) * 1.5, 0.0, 1.0);
    outColor = vec4(e, e, e, 1.0);
}
)";

inline constexpr const char* blurFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D _MainTex;
uniform vec2 uTexel;
uniform float _SampleDistance;
out vec4 outColor;
void main() {
    vec2 d = uTexel * (1.0 + 10.0 * _SampleDistance);
    vec4 sum = texture(_MainTex, vUv) * 4.0;
    sum += (texture(_MainTex, vUv + vec2(d.x, 0)) + texture(_MainTex, vUv - vec2(d.x, 0)) +
            texture(_MainTex, vUv + vec2(0, d.y)) + texture(_MainTex, vUv - vec2(0, d.y))) * 2.0;
    sum += texture(_MainTex, vUv + d) + texture(_MainTex, vUv - d) + texture(_MainTex, vUv + vec2(d.x, -d.y)) +
           texture(_MainTex, vUv + vec2(-d.x, d.y));
    outColor = sum / 16.0;
}
)";

inline constexpr const char* ringFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D _MainTex;
uniform sampler2D _EffectTex;
uniform vec4 _ScanColor1;
uniform vec4 _ScanColor2;
uniform float _Screen_W;
uniform float _Screen_H;
uniform float _FadeR_1;
uniform float _FadeR_2;
out vec4 outColor;
// A ring of radius R: a thin bright front and a glow trailing inside it that lights the edges.
vec2 Ring(float r, float R) {
    float behind = R - r;
    float trail = behind >= 0.0 ? exp(-behind * 7.0) * (1.0 - smoothstep(0.25, 0.4, behind)) : 0.0;
    float front = 1.0 - smoothstep(0.0, 0.008, abs(r - R));
    return vec2(trail, front);
}
void main() {
    vec2 p = (vUv - 0.5) * 2.0 * vec2(_Screen_W, _Screen_H) / max(_Screen_W, _Screen_H);
    float r = length(p);
    vec3 picture = texture(_MainTex, vUv).rgb;
    float edge = texture(_EffectTex, vUv).r;
    vec2 a = Ring(r, _FadeR_1);
    vec2 b = Ring(r, _FadeR_2);
    vec3 c = picture * 0.85;
    c += _ScanColor1.rgb * (edge * a.x * 1.6 + a.y * 0.55);
    c += _ScanColor2.rgb * (edge * b.x * 1.6 + b.y * 0.55);
    outColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";

struct EffectShader {
    const char* shaderName;  // Material::shader()
    const char* fragment;
    const char* floats[4];   // material float properties the program reads (nullptr ends the list)
    const char* vectors[2];  // material vector (colour) properties
};

inline constexpr EffectShader effectShaders[] = {
    {"Tessel/ScanLine/EdgeDetect", edgeFragment, {"_SampleDistance"}, {}},
    {"Tessel/ScanLine/Blur", blurFragment, {"_SampleDistance"}, {}},
    {"Tessel/ScanLine/Rings",
     ringFragment,
     {"_Screen_W", "_Screen_H", "_FadeR_1", "_FadeR_2"},
     {"_ScanColor1", "_ScanColor2"}},
};

}  // namespace Tessel::Engine::Desktop::Shaders
