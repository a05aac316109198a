#include "engine/detail/SampledDraw.h"

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace Tessel::Engine::Detail {

namespace {

// Color::FromColor32 of every byte value.
constexpr std::array<float, 256> ChannelValues = [] {
    std::array<float, 256> values{};
    for (int i = 0; i < 256; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(i) / 255.0f;
    return values;
}();

// One pixel of a source with `Bytes` bytes per pixel, as Texture2D::GetPixel32 reads it.
template <int Bytes> inline Color32 ReadTexel(const std::uint8_t* p) {
    static_assert(Bytes == 1 || Bytes == 3 || Bytes == 4);
    if constexpr (Bytes == 1)
        return {p[0], p[0], p[0], 255};
    else if constexpr (Bytes == 3)
        return {p[0], p[1], p[2], 255};
    else
        return {p[0], p[1], p[2], p[3]};
}

// The four channels (r, g, b, a) side by side: each lane goes through the float operations that one
// channel of a Color does.
using Lanes = float __attribute__((vector_size(16)));
using WholeLanes = std::int32_t __attribute__((vector_size(16)));
static_assert(sizeof(Color32) == 4);

template <int Bytes> inline Lanes ChannelsAt(const std::uint8_t* pixel) {
    const Color32 c = ReadTexel<Bytes>(pixel);
    return Lanes{ChannelValues[c.r], ChannelValues[c.g], ChannelValues[c.b], ChannelValues[c.a]};
}

// The bilinear mix of four taps with the weights 1 - t and t of each axis, in the order of the
// per-pixel formula: (p (1 - tx) + q tx) (1 - ty) + (r (1 - tx) + s tx) ty.
template <int Bytes> inline Lanes Mix(const std::uint8_t* p, const std::uint8_t* q, const std::uint8_t* r,
                                      const std::uint8_t* s, float ax, float bx, float ay, float by) {
    return (ChannelsAt<Bytes>(p) * ax + ChannelsAt<Bytes>(q) * bx) * ay +
           (ChannelsAt<Bytes>(r) * ax + ChannelsAt<Bytes>(s) * bx) * by;
}

inline Lanes Tinted(Lanes sample, const std::optional<Color>& tint) {
    if (!tint) return sample;
    return sample * Lanes{tint->r, tint->g, tint->b, tint->a};
}

// Color::ToColor32 without its library calls: each channel clamped to 0..1 (NaN to 0, which is what
// lround's result comes to in a byte), times 255, rounded half away from zero, which for 0..255 is
// the whole part plus one when the remainder (exact in float) is at least a half.
inline Color32 ToColor32(Lanes channels) {
    const Lanes zero{0, 0, 0, 0}, one{1, 1, 1, 1}, half{0.5f, 0.5f, 0.5f, 0.5f};
    Lanes clamped = channels > one ? one : channels;
    clamped = clamped >= zero ? clamped : zero;
    const Lanes scaled = clamped * 255.0f;
    const WholeLanes whole = __builtin_convertvector(scaled, WholeLanes);
    const WholeLanes rounded = whole - ((scaled - __builtin_convertvector(whole, Lanes)) >= half);  // true is -1
    using ByteLanes = std::uint8_t __attribute__((vector_size(4)));
    const ByteLanes bytes = __builtin_convertvector(rounded, ByteLanes);
    return std::bit_cast<Color32>(bytes);
}

// The two taps of one axis at a coordinate (0..1 across the picture), as byte offsets.
struct AxisTaps {
    std::ptrdiff_t lower = 0;
    std::ptrdiff_t upper = 0;
    float lowerWeight = 1;  // 1 - t
    float upperWeight = 0;  // t
};

[[gnu::always_inline]] inline AxisTaps TapsAt(float coordinate, int size, std::ptrdiff_t step) {
    // Texel centres sit at (i + 0.5) / size.
    const float f = coordinate * static_cast<float>(size) - 0.5f;
    const float lowerF = std::floor(f);
    const float t = f - lowerF;
    // Far outside the picture (or NaN) both taps are the same edge pixel; the float is limited to
    // that range before it becomes an int.
    const int lower = lowerF >= 0.0f ? (lowerF < static_cast<float>(size) ? static_cast<int>(lowerF) : size - 1) : -1;
    return {std::clamp(lower, 0, size - 1) * step, std::clamp(lower + 1, 0, size - 1) * step, 1 - t, t};
}

// The taps of one destination row or column, and the tap that the mix rounds to when the sample
// lies on (or within 1/2048 pixel of) a source pixel centre.
struct LineTaps {
    AxisTaps taps;
    std::optional<std::ptrdiff_t> nearest;
};

constexpr float NearestTolerance = 1.0f / 2048.0f;

LineTaps LineTapsAt(float coordinate, int size, std::ptrdiff_t step) {
    LineTaps line{TapsAt(coordinate, size, step), std::nullopt};
    const AxisTaps& taps = line.taps;
    const float t = taps.upperWeight;
    if (t == t) {
        if (t <= NearestTolerance || taps.lower == taps.upper)
            line.nearest = taps.lower;
        else if (t >= 1 - NearestTolerance)
            line.nearest = taps.upper;
    }
    return line;
}

// The texture coordinates of the destination's pixel centres: u per column, v per row.
struct PixelCentres {
    std::vector<float> u;
    std::vector<float> v;
};

PixelCentres CentresOf(int width, int height, bool flipVertically) {
    PixelCentres centres;
    centres.u.resize(static_cast<std::size_t>(width));
    centres.v.resize(static_cast<std::size_t>(height));
    for (int x = 0; x < width; ++x) {
        centres.u[static_cast<std::size_t>(x)] = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
    }
    for (int y = 0; y < height; ++y) {
        float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        if (flipVertically) v = 1.0f - v;
        centres.v[static_cast<std::size_t>(y)] = v;
    }
    return centres;
}

// glm's M * (u, v, 0, 1) for one output row of the matrix: (m0 u + m1 v) + (m2 0 + m3 1).
struct MatrixRow {
    float onU = 1, onV = 0, constant = 0;
    float Apply(float u, float v) const { return (onU * u + onV * v) + constant; }
};

MatrixRow RowOf(const glm::mat4& m, int row) { return {m[0][row], m[1][row], m[2][row] * 0.0f + m[3][row] * 1.0f}; }

class Sampler {
public:
    Sampler(const PixelSource& source, RenderTexture& destination, const SampleMapping& mapping)
        : source(source),
          mapping(mapping),
          out(destination.pixels().data()),
          width(destination.width()),
          height(destination.height()),
          stride(static_cast<std::ptrdiff_t>(source.width) * source.bytesPerPixel),
          centres(CentresOf(width, height, mapping.flipVertically)) {
        if (mapping.transform) {
            mapX = RowOf(*mapping.transform, 0);
            mapY = RowOf(*mapping.transform, 1);
        }
    }

    template <int Bytes> void Draw() {
        // A matrix without a shear leaves each source coordinate a function of one destination axis
        // (u * 0 and v * 0 are zero, whatever the sign).
        if (mapX.onV == 0 && mapY.onU == 0) return DrawSeparable<Bytes, false>();
        if (mapX.onU == 0 && mapY.onV == 0) return DrawSeparable<Bytes, true>();
        DrawGeneral<Bytes>();
    }

private:
    float ScaleOffset(float coordinate, int axis) const {
        if (!mapping.scaleOffset) return coordinate;
        const glm::vec4& st = *mapping.scaleOffset;
        return coordinate * st[axis] + st[axis + 2];
    }
    AxisTaps XTaps(float x) const { return TapsAt(ScaleOffset(x, 0), source.width, source.bytesPerPixel); }
    AxisTaps YTaps(float y) const { return TapsAt(ScaleOffset(y, 1), source.height, stride); }
    LineTaps XLine(float x) const { return LineTapsAt(ScaleOffset(x, 0), source.width, source.bytesPerPixel); }
    LineTaps YLine(float y) const { return LineTapsAt(ScaleOffset(y, 1), source.height, stride); }

    // `Swapped`: the source x follows the destination row and the source y the column (a quarter
    // turn); otherwise x follows the column and y the row.
    template <int Bytes, bool Swapped> void DrawSeparable() {
        std::vector<LineTaps> columns(static_cast<std::size_t>(width));
        std::vector<LineTaps> rows(static_cast<std::size_t>(height));
        const float anyU = centres.u[0], anyV = centres.v[0];  // multiplied by zero
        for (int x = 0; x < width; ++x) {
            const float u = centres.u[static_cast<std::size_t>(x)];
            columns[static_cast<std::size_t>(x)] = Swapped ? YLine(mapY.Apply(u, anyV)) : XLine(mapX.Apply(u, anyV));
        }
        for (int y = 0; y < height; ++y) {
            const float v = centres.v[static_cast<std::size_t>(y)];
            rows[static_cast<std::size_t>(y)] = Swapped ? XLine(mapX.Apply(anyU, v)) : YLine(mapY.Apply(anyU, v));
        }
        const bool untinted = !mapping.tint || *mapping.tint == Color::White();
        const auto onPixel = [](const LineTaps& line) { return line.nearest.has_value(); };
        if (untinted && std::all_of(columns.begin(), columns.end(), onPixel) &&
            std::all_of(rows.begin(), rows.end(), onPixel)) {
            return CopyNearest<Bytes>(columns, rows);
        }
        for (int y = 0; y < height; ++y) {
            const AxisTaps& row = rows[static_cast<std::size_t>(y)].taps;
            Color32* line = out + static_cast<std::ptrdiff_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                const AxisTaps& column = columns[static_cast<std::size_t>(x)].taps;
                const AxisTaps& alongX = Swapped ? row : column;
                const AxisTaps& alongY = Swapped ? column : row;
                line[x] = ToColor32(Tinted(MixAt<Bytes>(alongX, alongY), mapping.tint));
            }
        }
    }

    template <int Bytes> [[gnu::always_inline]] Lanes MixAt(const AxisTaps& alongX, const AxisTaps& alongY) const {
        const std::uint8_t* bottom = source.bytes + alongY.lower;
        const std::uint8_t* top = source.bytes + alongY.upper;
        return Mix<Bytes>(bottom + alongX.lower, bottom + alongX.upper, top + alongX.lower, top + alongX.upper,
                          alongX.lowerWeight, alongX.upperWeight, alongY.lowerWeight, alongY.upperWeight);
    }

    // Every sample is one source pixel: a row copy, or a gather along a source column.
    template <int Bytes> void CopyNearest(const std::vector<LineTaps>& columns, const std::vector<LineTaps>& rows) {
        std::vector<std::ptrdiff_t> offsets(columns.size());
        for (std::size_t x = 0; x < columns.size(); ++x) offsets[x] = *columns[x].nearest;
        bool contiguous = true;
        for (std::size_t x = 0; x < offsets.size(); ++x) {
            contiguous = contiguous && offsets[x] == offsets[0] + static_cast<std::ptrdiff_t>(x) * Bytes;
        }
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* base = source.bytes + *rows[static_cast<std::size_t>(y)].nearest;
            Color32* line = out + static_cast<std::ptrdiff_t>(y) * width;
            if (contiguous && Bytes == 4) {
                std::memcpy(line, base + offsets[0], static_cast<std::size_t>(width) * sizeof(Color32));
            } else if (contiguous) {
                const std::uint8_t* from = base + offsets[0];
                for (int x = 0; x < width; ++x)
                    line[x] = ReadTexel<Bytes>(from + static_cast<std::ptrdiff_t>(x) * Bytes);
            } else {
                for (int x = 0; x < width; ++x) line[x] = ReadTexel<Bytes>(base + offsets[static_cast<std::size_t>(x)]);
            }
        }
    }

    // A sheared or turned matrix: both source coordinates change along both destination axes. The
    // products m * u and m * v are still made once per column and row.
    template <int Bytes> void DrawGeneral() {
        std::vector<float> xOnU(static_cast<std::size_t>(width)), yOnU(static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x) {
            const float u = centres.u[static_cast<std::size_t>(x)];
            xOnU[static_cast<std::size_t>(x)] = mapX.onU * u;
            yOnU[static_cast<std::size_t>(x)] = mapY.onU * u;
        }
        for (int y = 0; y < height; ++y) {
            const float v = centres.v[static_cast<std::size_t>(y)];
            const float xOnV = mapX.onV * v, yOnV = mapY.onV * v;
            Color32* line = out + static_cast<std::ptrdiff_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                const AxisTaps alongX = XTaps((xOnU[static_cast<std::size_t>(x)] + xOnV) + mapX.constant);
                const AxisTaps alongY = YTaps((yOnU[static_cast<std::size_t>(x)] + yOnV) + mapY.constant);
                line[x] = ToColor32(Tinted(MixAt<Bytes>(alongX, alongY), mapping.tint));
            }
        }
    }

    const PixelSource& source;
    const SampleMapping& mapping;
    Color32* out;
    int width;
    int height;
    std::ptrdiff_t stride;
    PixelCentres centres;
    MatrixRow mapX{1, 0, 0};  // no matrix: uv' = uv
    MatrixRow mapY{0, 1, 0};
};

}  // namespace

PixelSource PixelSource::Of(const Texture2D& texture) {
    return {texture.GetRawTextureData().data(), texture.width(), texture.height(), BytesPerPixel(texture.format())};
}

PixelSource PixelSource::Of(const RenderTexture& target) {
    return {reinterpret_cast<const std::uint8_t*>(target.pixels().data()), target.width(), target.height(),
            static_cast<int>(sizeof(Color32))};
}

void DrawSamples(const PixelSource& source, RenderTexture& destination, const SampleMapping& mapping) {
    if (source.empty()) {
        destination.Clear(ToColor32(Tinted(Lanes{0, 0, 0, 0}, mapping.tint)));
        return;
    }
    Sampler sampler(source, destination, mapping);
    switch (source.bytesPerPixel) {
    case 1: return sampler.Draw<1>();
    case 3: return sampler.Draw<3>();
    default: return sampler.Draw<4>();
    }
}

Color SampleBilinear(const PixelSource& source, glm::vec2 uv) {
    if (source.empty()) return Color::Clear();
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(source.width) * source.bytesPerPixel;
    const AxisTaps x = TapsAt(uv.x, source.width, source.bytesPerPixel);
    const AxisTaps y = TapsAt(uv.y, source.height, stride);
    const std::uint8_t* bottom = source.bytes + y.lower;
    const std::uint8_t* top = source.bytes + y.upper;
    const auto mix = [&]<int Bytes>() {
        const Lanes c = Mix<Bytes>(bottom + x.lower, bottom + x.upper, top + x.lower, top + x.upper, x.lowerWeight,
                                   x.upperWeight, y.lowerWeight, y.upperWeight);
        return Color{c[0], c[1], c[2], c[3]};
    };
    switch (source.bytesPerPixel) {
    case 1: return mix.operator()<1>();
    case 3: return mix.operator()<3>();
    default: return mix.operator()<4>();
    }
}

}  // namespace Tessel::Engine::Detail
