// GlProgram: one linked GLSL 3.30 program of the window's 3D pass, compiled from a vertex and a
// fragment source; a compile or link failure throws with the driver's log (a bug in our shaders).
// Also the GL entry points of OpenGL 3.3 (the window's context is a 3.3 core profile).
// Needs the window's OpenGL context to be current. Thread affinity: main thread only.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <string>

namespace Tessel::Engine::Desktop {

class GlProgram {
public:
    GlProgram(const char* name, const char* vertexSource, const char* fragmentSource);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    void Use() const;
    // Location of a uniform (-1 when the program has none of that name: setting it does nothing).
    GLint Uniform(const char* uniformName) const;
    GLuint id() const { return program; }

private:
    std::string name;
    GLuint program = 0;
};

// A render target of the window's size: colour (RGBA8) and, when asked, depth.
class GlTarget {
public:
    GlTarget() = default;
    ~GlTarget();
    GlTarget(const GlTarget&) = delete;
    GlTarget& operator=(const GlTarget&) = delete;

    // (Re)creates the target when the size changed; binds it for drawing.
    void Bind(int width, int height, bool withDepth);
    GLuint texture() const { return colour; }

private:
    void Release();
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    int w = 0;
    int h = 0;
    bool hasDepth = false;
};

}  // namespace Tessel::Engine::Desktop
