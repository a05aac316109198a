// RenderTexture: a render target — a picture that cameras and blits draw into, stored as RGBA32,
// bottom row first. RenderTexture::active() is the target ReadPixels reads from (nullptr: the
// screen, which has no pixels headless). A target that is destroyed while active stops being active.
//
// Ownership: whoever creates it (std::unique_ptr or std::shared_ptr); Camera::targetTexture and
// active() do not own. Thread affinity: main thread only.
#pragma once

#include "engine/render/Color.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Tessel::Engine {

class RenderTexture {
public:
    RenderTexture(int width, int height, int depthBits = 0);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return w; }
    int height() const { return h; }
    int depth() const { return depthBits; }

    static RenderTexture* active();
    static void SetActive(RenderTexture* target);

    Color32 GetPixel32(int x, int y) const;  // clamped to the edge
    void SetPixel32(int x, int y, Color32 color);
    void Clear(Color32 color);
    // Pixels bottom row first.
    std::span<const Color32> pixels() const { return store; }
    std::span<Color32> pixels() { return store; }

private:
    int w;
    int h;
    int depthBits;
    std::vector<Color32> store;
};

}  // namespace Tessel::Engine
