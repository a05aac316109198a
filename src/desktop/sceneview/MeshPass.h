// MeshPass: draws triangle meshes (the map's mesh tiles) into the bound frame buffer with depth,
// over whatever the view already shows (the camera image). SceneView runs it between the camera
// image and the world's objects, so the map's depth also hides the annotations behind its walls.
//
// Each draw is one mesh with its model matrix, the view's projection and a tint (the tile material's
// colour, as it was while the camera rendered). Per-vertex colours are multiplied by the tint and
// shaded flat by the face's direction (floors brightest, walls by the way they face; no light
// sources), so walls and floors stay apart when the mesh is see-through. Drawing a view (its depth
// buffer cleared by the caller):
//   1. write the depth of every draw with colour writes off;
//   2. draw the colours with the depth test "equal or nearer" and alpha blending.
// So a see-through mesh shows only its nearest surface at each pixel (no build-up of the faces
// behind it), and a draw with alpha 0 leaves the picture untouched. Draws with a tint alpha of 0
// still write depth: none of them changes a pixel.
//
// GPU copies of meshes are made on first use and released at EndFrame for meshes no draw used
// since the previous EndFrame (or that no longer exist). Leaves its own program and vertex array
// unbound, depth writes on, depth test and blending off.
//
// Needs the window's OpenGL 3.2 core context with a depth buffer, current. Thread affinity: main
// thread only.
#pragma once

#include "engine/render/Color.h"

#include <glm/mat4x4.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tessel::Engine {
struct Mesh;
}

namespace Tessel::Engine::Desktop {

class MeshPass {
public:
    struct Draw {
        std::shared_ptr<const Engine::Mesh> mesh;
        glm::mat4 model{1.0f};
        glm::mat4 viewProjection{1.0f};
        Color tint = Color::White();
    };

    MeshPass();
    ~MeshPass();
    MeshPass(const MeshPass&) = delete;
    MeshPass& operator=(const MeshPass&) = delete;

    // Draws one view's meshes now.
    void Render(const std::vector<Draw>& draws);
    // Ends a frame: releases GPU copies no draw used.
    void EndFrame();

    // Meshes and triangles drawn in the frame before the last EndFrame (for tests).
    std::size_t meshesDrawn() const { return drawnMeshes; }
    std::size_t trianglesDrawn() const { return drawnTriangles; }
    // Why the pass cannot draw (shader or function loading failed), empty when it can.
    const std::string& failure() const { return error; }

private:
    struct Gpu {
        unsigned int vertexArray = 0;
        unsigned int vertices = 0;
        unsigned int indices = 0;
        int indexCount = 0;
        std::weak_ptr<const Engine::Mesh> mesh;
        bool used = false;
    };

    bool Prepare();
    Gpu* Upload(const std::shared_ptr<const Engine::Mesh>& mesh);
    void Release(Gpu& gpu);

    std::unordered_map<const Engine::Mesh*, Gpu> copies;
    unsigned int program = 0;
    int modelLocation = -1;
    int viewProjectionLocation = -1;
    int tintLocation = -1;
    bool prepared = false;
    std::string error;
    std::size_t frameMeshes = 0;
    std::size_t frameTriangles = 0;
    std::size_t drawnMeshes = 0;
    std::size_t drawnTriangles = 0;
};

}  // namespace Tessel::Engine::Desktop
