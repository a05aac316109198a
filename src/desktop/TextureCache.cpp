#include "desktop/TextureCache.h"

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

#include <SDL_opengl.h>

#include <vector>

namespace Tessel::Engine::Desktop {

namespace {

// Name 0 means no texture exists yet and one is generated; any other name keeps its texture and
// gets new storage, so the size may change between uploads.
unsigned int Upload(unsigned int name, int width, int height, const void* rgba) {
    if (name == 0) {
        GLuint created = 0;
        glGenTextures(1, &created);
        name = created;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return name;
}

void Release(unsigned int name) {
    if (name == 0) return;
    const GLuint texture = name;
    glDeleteTextures(1, &texture);
}

}  // namespace

TextureCache::~TextureCache() { Clear(); }

unsigned int TextureCache::Get(const std::shared_ptr<Texture2D>& texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return 0;
    Entry& entry = entries[texture.get()];
    // The same address may now hold another picture; the weak pointer tells.
    const bool same = entry.picture.lock() == texture;
    if (!same || entry.name == 0 || entry.revision != texture->pixelRevision()) {
        const std::vector<Color32> pixels = texture->GetPixels32();
        entry.name = Upload(entry.name, texture->width(), texture->height(), pixels.data());
        entry.picture = texture;
        entry.revision = texture->pixelRevision();
    }
    entry.used = true;
    return entry.name;
}

unsigned int TextureCache::Get(const RenderTexture* target) {
    if (!target || target->width() <= 0 || target->height() <= 0) return 0;
    Entry& entry = entries[target];
    // With no revision to compare, the mark decides: the first Get after EndFrame uploads, and
    // later ones in that frame return the same copy even if the pixels have changed since.
    if (!entry.used) {
        entry.name = Upload(entry.name, target->width(), target->height(), target->pixels().data());
        entry.picture.reset();
    }
    entry.used = true;
    return entry.name;
}

void TextureCache::EndFrame() {
    for (auto it = entries.begin(); it != entries.end();) {
        Entry& entry = it->second;
        if (!entry.used) {
            Release(entry.name);
            it = entries.erase(it);
        } else {
            entry.used = false;
            ++it;
        }
    }
}

void TextureCache::Clear() {
    for (auto& [key, entry] : entries) Release(entry.name);
    entries.clear();
}

}  // namespace Tessel::Engine::Desktop
