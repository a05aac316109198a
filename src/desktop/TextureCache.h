// TextureCache: GPU copies of the engine's pictures for the window. A Texture2D is uploaded when it
// is first drawn and again whenever its pixel revision changes (Texture2D::Apply); a RenderTexture
// has no revision and is uploaded each frame it is drawn. Copies not drawn during a frame, and
// copies of pictures that no longer exist, are released at EndFrame. In the GPU copy the first row
// is the picture's bottom row, so a draw maps the upper-left corner to texture coordinate (0, 1).
//
// Needs the window's OpenGL context to be current. Thread affinity: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Tessel::Engine {
class RenderTexture;
class Texture2D;
}  // namespace Tessel::Engine

namespace Tessel::Engine::Desktop {

class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The GL texture name for the picture (0 for nullptr or an empty picture).
    unsigned int Get(const std::shared_ptr<Texture2D>& texture);
    unsigned int Get(const RenderTexture* target);

    // Releases the copies not used since the previous EndFrame (a picture that no longer exists
    // cannot be used).
    void EndFrame();
    // Releases everything.
    void Clear();

    std::size_t size() const { return entries.size(); }

private:
    struct Entry {
        unsigned int name = 0;
        std::weak_ptr<Texture2D> picture;  // empty for render targets
        std::uint64_t revision = 0;
        bool used = false;
    };
    std::unordered_map<const void*, Entry> entries;
};

}  // namespace Tessel::Engine::Desktop
