// Texture2D: a picture in memory — width, height, pixel format and the pixel bytes. Rows are stored
// bottom row first (y = 0 is the bottom, as texture coordinates and GPU read-back have it); PNG
// encoding writes the top row first, so the file shows the picture upright. ReadPixels copies from
// the active RenderTexture. EncodeToPNG and LoadImage (PNG or JPEG bytes) use libspng and
// libjpeg-turbo; LoadImage rejects malformed or oversized input and then leaves the picture as it was.
//
// Ownership: held by std::shared_ptr wherever it is shared (images, materials). Thread affinity: a
// picture may be built or encoded on any thread, but one picture is used by one thread at a time.
#pragma once

#include "engine/render/Color.h"
#include "engine/render/Rect.h"
#include "engine/render/TextureFormat.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Tessel::Engine {

class RenderTexture;

class Texture2D {
public:
    // Largest side LoadImage accepts; protects against decompression bombs.
    static constexpr int MaxLoadSide = 16384;

    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);

    int width() const { return w; }
    int height() const { return h; }
    TextureFormat format() const { return pixelFormat; }
    bool mipChain() const { return mips; }
    std::string name;

    // Changes size and format; every pixel becomes transparent black.
    void Reinitialize(int width, int height, TextureFormat format);

    // Out-of-range coordinates are clamped to the edge.
    Color32 GetPixel32(int x, int y) const;
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 color);
    void SetPixel(int x, int y, const Color& color) { SetPixel(x, y, color.ToColor32()); }
    // All pixels, bottom row first, left to right.
    std::vector<Color32> GetPixels32() const;
    std::vector<Color> GetPixels() const;
    // Sizes must match width * height; otherwise nothing changes and false is returned.
    bool SetPixels32(std::span<const Color32> pixels);
    bool SetPixels(std::span<const Color> pixels);

    // The raw bytes (bottom row first) and their replacement; a wrong size is refused.
    const std::vector<std::uint8_t>& GetRawTextureData() const { return data; }
    bool LoadRawTextureData(std::span<const std::uint8_t> bytes);

    // Copies `source` (pixels of the active RenderTexture, y up) to (destX, destY) of this picture,
    // clipped to both. False when no render target is active.
    bool ReadPixels(const Rect& source, int destX, int destY);

    // Marks the pixels as changed so that a drawing backend uploads them again.
    void Apply() { ++revision; }
    std::uint64_t pixelRevision() const { return revision; }

    // The picture as a PNG file (8-bit grey, RGB or RGBA as the format is). Throws
    // std::runtime_error when the encoder fails.
    std::vector<std::uint8_t> EncodeToPNG() const;
    // Replaces size, format (RGBA32 when the image has alpha, else RGB24) and pixels from PNG or
    // JPEG bytes. On failure returns false with the reason in `error` and leaves the picture as is.
    bool LoadImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

private:
    std::size_t Offset(int x, int y) const;

    int w;
    int h;
    TextureFormat pixelFormat;
    bool mips;
    std::vector<std::uint8_t> data;
    std::uint64_t revision = 0;
};

}  // namespace Tessel::Engine
