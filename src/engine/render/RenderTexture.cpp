#include "engine/render/RenderTexture.h"

#include <algorithm>

namespace Tessel::Engine {

namespace {
RenderTexture* activeTarget = nullptr;
}

RenderTexture::RenderTexture(int width, int height, int depth)
    : w(std::max(width, 1)),
      h(std::max(height, 1)),
      depthBits(depth),
      store(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), Color32{0, 0, 0, 0}) {}

RenderTexture::~RenderTexture() {
    if (activeTarget == this) activeTarget = nullptr;
}

RenderTexture* RenderTexture::active() { return activeTarget; }
void RenderTexture::SetActive(RenderTexture* target) { activeTarget = target; }

Color32 RenderTexture::GetPixel32(int x, int y) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return store[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
}

void RenderTexture::SetPixel32(int x, int y, Color32 color) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    store[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = color;
}

void RenderTexture::Clear(Color32 color) { std::fill(store.begin(), store.end(), color); }

}  // namespace Tessel::Engine
