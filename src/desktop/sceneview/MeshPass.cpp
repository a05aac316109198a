#include "desktop/sceneview/MeshPass.h"

#include "base/Log.h"
#include "engine/render/Mesh.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Tessel::Engine::Desktop {

namespace {

// The GL 2+ entry points the pass uses, loaded from the current context (SDL's GL header only
// declares GL 1.1).
struct GlFunctions {
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLUNIFORMMATRIX4FVPROC UniformMatrix4fv = nullptr;
    PFNGLUNIFORM4FPROC Uniform4f = nullptr;
    PFNGLGENVERTEXARRAYSPROC GenVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYPROC BindVertexArray = nullptr;
    PFNGLDELETEVERTEXARRAYSPROC DeleteVertexArrays = nullptr;
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;

    bool Load() {
        bool complete = true;
        auto load = [&complete](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(SDL_GL_GetProcAddress(name));
            complete = complete && function != nullptr;
        };
        load(CreateShader, "glCreateShader");
        load(ShaderSource, "glShaderSource");
        load(CompileShader, "glCompileShader");
        load(GetShaderiv, "glGetShaderiv");
        load(GetShaderInfoLog, "glGetShaderInfoLog");
        load(DeleteShader, "glDeleteShader");
        load(CreateProgram, "glCreateProgram");
        load(AttachShader, "glAttachShader");
        load(BindAttribLocation, "glBindAttribLocation");
        load(LinkProgram, "glLinkProgram");
        load(GetProgramiv, "glGetProgramiv");
        load(GetProgramInfoLog, "glGetProgramInfoLog");
        load(DeleteProgram, "glDeleteProgram");
        load(UseProgram, "glUseProgram");
        load(GetUniformLocation, "glGetUniformLocation");
        load(UniformMatrix4fv, "glUniformMatrix4fv");
        load(Uniform4f, "glUniform4f");
        load(GenVertexArrays, "glGenVertexArrays");
        load(BindVertexArray, "glBindVertexArray");
        load(DeleteVertexArrays, "glDeleteVertexArrays");
        load(GenBuffers, "glGenBuffers");
        load(BindBuffer, "glBindBuffer");
        load(BufferData, "glBufferData");
        load(DeleteBuffers, "glDeleteBuffers");
        load(EnableVertexAttribArray, "glEnableVertexAttribArray");
        load(VertexAttribPointer, "glVertexAttribPointer");
        return complete;
    }
};

GlFunctions gl;

constexpr const char* VertexShader = R"(#version 150
uniform mat4 model;
uniform mat4 viewProjection;
in vec3 position;
in vec4 colour;
out vec3 worldPosition;
out vec4 vertexColour;
void main() {
    vec4 world = model * vec4(position, 1.0);
    worldPosition = world.xyz;
    vertexColour = colour;
    gl_Position = viewProjection * world;
}
)";

// Flat shading by the face's world direction: floors and ceilings brightest, walls darker by the
// way they face, so neighbouring faces of a see-through room are told apart.
constexpr const char* FragmentShader = R"(#version 150
uniform vec4 tint;
in vec3 worldPosition;
in vec4 vertexColour;
out vec4 fragmentColour;
void main() {
    vec3 n = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));
    float shade = 0.55 + 0.35 * abs(n.y) + 0.10 * abs(n.x);
    vec4 c = vertexColour * tint;
    fragmentColour = vec4(c.rgb * shade, c.a);
}
)";

struct Vertex {
    float position[3];
    float colour[4];
};

unsigned int Compile(unsigned int kind, const char* source, std::string& error) {
    const unsigned int shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    char log[1024] = {};
    gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("mesh shader does not compile: ") + log;
    gl.DeleteShader(shader);
    return 0;
}

}  // namespace

MeshPass::MeshPass() = default;

MeshPass::~MeshPass() {
    if (!prepared || !error.empty()) return;
    for (auto& [key, gpu] : copies) Release(gpu);
    if (program != 0) gl.DeleteProgram(program);
}

bool MeshPass::Prepare() {
    if (prepared) return error.empty();
    prepared = true;
    if (!gl.Load()) {
        error = "the OpenGL context lacks the shader and buffer functions of OpenGL 3";
        Log::Error("{}", error);
        return false;
    }
    const unsigned int vertex = Compile(GL_VERTEX_SHADER, VertexShader, error);
    const unsigned int fragment = vertex ? Compile(GL_FRAGMENT_SHADER, FragmentShader, error) : 0;
    if (vertex == 0 || fragment == 0) {
        if (vertex) gl.DeleteShader(vertex);
        Log::Error("{}", error);
        return false;
    }
    program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.BindAttribLocation(program, 0, "position");
    gl.BindAttribLocation(program, 1, "colour");
    gl.LinkProgram(program);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint linked = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[1024] = {};
        gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("mesh shader does not link: ") + log;
        Log::Error("{}", error);
        gl.DeleteProgram(program);
        program = 0;
        return false;
    }
    modelLocation = gl.GetUniformLocation(program, "model");
    viewProjectionLocation = gl.GetUniformLocation(program, "viewProjection");
    tintLocation = gl.GetUniformLocation(program, "tint");
    return true;
}

MeshPass::Gpu* MeshPass::Upload(const std::shared_ptr<const Engine::Mesh>& mesh) {
    auto found = copies.find(mesh.get());
    if (found != copies.end() && found->second.mesh.lock() == mesh) {
        found->second.used = true;
        return &found->second;
    }
    if (found != copies.end()) {  // a new mesh at the address of one that is gone
        Release(found->second);
        copies.erase(found);
    }
    std::vector<Vertex> vertices(mesh->positions.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const glm::vec3& p = mesh->positions[i];
        const glm::vec4 c = i < mesh->colors.size() ? mesh->colors[i] : glm::vec4(1.0f);
        vertices[i] = {{p.x, p.y, p.z}, {c.r, c.g, c.b, c.a}};
    }
    // Indices past the vertices would read outside the buffer: such triangles are left out.
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh->triangles.size());
    for (std::size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
        const std::uint32_t* corner = &mesh->triangles[t];
        if (corner[0] >= vertices.size() || corner[1] >= vertices.size() || corner[2] >= vertices.size()) continue;
        indices.insert(indices.end(), corner, corner + 3);
    }
    Gpu gpu;
    gpu.mesh = mesh;
    gpu.used = true;
    gpu.indexCount = static_cast<int>(indices.size());
    gl.GenVertexArrays(1, &gpu.vertexArray);
    gl.BindVertexArray(gpu.vertexArray);
    gl.GenBuffers(1, &gpu.vertices);
    gl.BindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                  GL_STATIC_DRAW);
    gl.GenBuffers(1, &gpu.indices);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                  indices.data(), GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                           reinterpret_cast<const void*>(offsetof(Vertex, position)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                           reinterpret_cast<const void*>(offsetof(Vertex, colour)));
    gl.BindVertexArray(0);
    return &(copies[mesh.get()] = gpu);
}

void MeshPass::Release(Gpu& gpu) {
    if (gpu.vertexArray) gl.DeleteVertexArrays(1, &gpu.vertexArray);
    if (gpu.vertices) gl.DeleteBuffers(1, &gpu.vertices);
    if (gpu.indices) gl.DeleteBuffers(1, &gpu.indices);
    gpu = Gpu{};
}

void MeshPass::Render(const std::vector<Draw>& draws) {
    if (draws.empty() || !Prepare()) return;
    std::vector<std::pair<const Draw*, Gpu*>> ready;
    for (const Draw& draw : draws) {
        if (!draw.mesh || draw.mesh->triangles.empty()) continue;
        if (Gpu* gpu = Upload(draw.mesh); gpu->indexCount > 0) ready.emplace_back(&draw, gpu);
    }
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    gl.UseProgram(program);
    auto drawAll = [&] {
        for (const auto& [draw, gpu] : ready) {
            gl.UniformMatrix4fv(modelLocation, 1, GL_FALSE, glm::value_ptr(draw->model));
            gl.UniformMatrix4fv(viewProjectionLocation, 1, GL_FALSE, glm::value_ptr(draw->viewProjection));
            gl.Uniform4f(tintLocation, draw->tint.r, draw->tint.g, draw->tint.b, draw->tint.a);
            gl.BindVertexArray(gpu->vertexArray);
            glDrawElements(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr);
        }
    };
    // Depth first, then the colours of the nearest surfaces only.
    glDepthFunc(GL_LESS);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_BLEND);
    drawAll();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawAll();
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    frameMeshes += ready.size();
    for (const auto& entry : ready) frameTriangles += static_cast<std::size_t>(entry.second->indexCount / 3);
}

void MeshPass::EndFrame() {
    drawnMeshes = std::exchange(frameMeshes, 0);
    drawnTriangles = std::exchange(frameTriangles, 0);
    if (!prepared || !error.empty()) return;
    for (auto it = copies.begin(); it != copies.end();) {
        if (!it->second.used || it->second.mesh.expired()) {
            Release(it->second);
            it = copies.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

}  // namespace Tessel::Engine::Desktop
