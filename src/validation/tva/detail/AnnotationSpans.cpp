#include "validation/tva/detail/AnnotationSpans.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tessel::Vela::Tva::Detail {
namespace {

constexpr std::size_t blockSize = 64;

// One block of text as bit masks: bit i stands for byte i of the block.
struct BlockMasks {
    std::uint64_t quote = 0;
    std::uint64_t backslash = 0;
    std::uint64_t open = 0;   // '{' and '['
    std::uint64_t close = 0;  // '}' and ']'
    std::uint64_t comma = 0;
};

// The baseline instruction set: 16 bytes at a time with SSE2 where there is SSE2, else byte by byte.
struct BaselineBlocks {
#if defined(__SSE2__)
    static std::uint64_t Mask(__m128i chunk, char c) {
        return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(c))));
    }

    static BlockMasks Classify(const char* block) {
        BlockMasks masks;
        for (int part = 0; part < 4; ++part) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
            // '[' and ']' differ from '{' and '}' only in the bit 0x20.
            const __m128i folded = _mm_or_si128(chunk, _mm_set1_epi8(0x20));
            const int shift = 16 * part;
            masks.quote |= Mask(chunk, '"') << shift;
            masks.backslash |= Mask(chunk, '\\') << shift;
            masks.open |= Mask(folded, '{') << shift;
            masks.close |= Mask(folded, '}') << shift;
            masks.comma |= Mask(chunk, ',') << shift;
        }
        return masks;
    }
#else
    static BlockMasks Classify(const char* block) {
        BlockMasks masks;
        for (std::size_t i = 0; i < blockSize; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            switch (block[i]) {
            case '"': masks.quote |= bit; break;
            case '\\': masks.backslash |= bit; break;
            case '{':
            case '[': masks.open |= bit; break;
            case '}':
            case ']': masks.close |= bit; break;
            case ',': masks.comma |= bit; break;
            default: break;
            }
        }
        return masks;
    }
#endif

    // The number of bits set, without the library call that std::popcount becomes without POPCNT.
    static int CountBits(std::uint64_t bits) {
        bits = bits - ((bits >> 1) & 0x5555555555555555);
        bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
        return static_cast<int>((bits * 0x0101010101010101) >> 56);
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define TVA_SPANS_WIDE 1
#include <immintrin.h>

// Processors with AVX2 (chosen at run time): 32 bytes at a time and a counting instruction. The scan
// reads the whole text once before it is parsed, so its speed is felt in every large document.
struct WideBlocks {
    [[gnu::target("avx2")]] static std::uint64_t Mask(__m256i chunk, char c) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(c))));
    }

    [[gnu::target("avx2")]] static BlockMasks Classify(const char* block) {
        BlockMasks masks;
        for (int part = 0; part < 2; ++part) {
            const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * part));
            const __m256i folded = _mm256_or_si256(chunk, _mm256_set1_epi8(0x20));
            const int shift = 32 * part;
            masks.quote |= Mask(chunk, '"') << shift;
            masks.backslash |= Mask(chunk, '\\') << shift;
            masks.open |= Mask(folded, '{') << shift;
            masks.close |= Mask(folded, '}') << shift;
            masks.comma |= Mask(chunk, ',') << shift;
        }
        return masks;
    }

    [[gnu::target("popcnt")]] static int CountBits(std::uint64_t bits) { return __builtin_popcountll(bits); }
};

// Processors with AVX-512BW: the whole block at once, compared straight into bit masks.
struct WidestBlocks {
    [[gnu::target("avx512bw")]] static BlockMasks Classify(const char* block) {
        const __m512i chunk = _mm512_loadu_si512(block);
        const __m512i folded = _mm512_or_si512(chunk, _mm512_set1_epi8(0x20));
        BlockMasks masks;
        masks.quote = _mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8('"'));
        masks.backslash = _mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8('\\'));
        masks.open = _mm512_cmpeq_epi8_mask(folded, _mm512_set1_epi8('{'));
        masks.close = _mm512_cmpeq_epi8_mask(folded, _mm512_set1_epi8('}'));
        masks.comma = _mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8(','));
        return masks;
    }

    [[gnu::target("popcnt")]] static int CountBits(std::uint64_t bits) { return __builtin_popcountll(bits); }
};
#endif

// The bytes escaped by a backslash; `escapeNext` carries a backslash at the end of a block into the next.
std::uint64_t Escaped(std::uint64_t backslash, bool& escapeNext) {
    std::uint64_t escaped = escapeNext ? 1 : 0;
    escapeNext = false;
    std::uint64_t escaping = backslash & ~escaped;
    while (escaping != 0) {
        const int at = std::countr_zero(escaping);
        if (at == 63) {
            escapeNext = true;
            break;
        }
        escaped |= std::uint64_t{2} << at;
        escaping &= ~(std::uint64_t{3} << at);
    }
    return escaped;
}

// Bit i set when an odd number of bits 0..i are: with the quotes, the bytes from an opening quote up to
// its closing one.
std::uint64_t PrefixXor(std::uint64_t bits) {
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}

// Scans the object or array that opens at `at` a block at a time, following strings and nesting
// only; returns one past its closing bracket, or npos when the text ends first. With `spans`, its
// content is also cut at commas of its own level into runs of at least `batchBytes`, and those
// commas are counted. `Blocks` classifies a block and counts bits with one instruction set.
template <class Blocks>
std::size_t ScanContainerWith(std::string_view text, std::size_t at, std::size_t batchBytes, AnnotationSpans* spans) {
    std::int64_t depth = 0;
    bool inString = false;
    bool escapeNext = false;
    std::size_t batchBegin = at + 1;
    char last[blockSize];
    for (std::size_t block = at; block < text.size(); block += blockSize) {
        const char* bytes = text.data() + block;
        if (text.size() - block < blockSize) {
            std::memset(last, ' ', blockSize);
            std::memcpy(last, bytes, text.size() - block);
            bytes = last;
        }
        const BlockMasks masks = Blocks::Classify(bytes);
        const std::uint64_t quotes = masks.quote & ~Escaped(masks.backslash, escapeNext);
        const std::uint64_t strings = PrefixXor(quotes) ^ (inString ? ~std::uint64_t{0} : 0);
        inString = (strings >> 63) != 0;
        const std::uint64_t open = masks.open & ~strings;
        const std::uint64_t close = masks.close & ~strings;
        const std::int64_t lowest = depth - Blocks::CountBits(close);
        // Only a block that may come back to the container's own level needs a look at each bracket.
        if (lowest >= 2 || (lowest >= 1 && spans == nullptr)) {
            depth += Blocks::CountBits(open) - Blocks::CountBits(close);
            continue;
        }
        std::uint64_t marks = open | close | (spans != nullptr ? masks.comma & ~strings : 0);
        while (marks != 0) {
            const int bit = std::countr_zero(marks);
            const std::uint64_t mark = std::uint64_t{1} << bit;
            const std::size_t position = block + static_cast<std::size_t>(bit);
            if ((open & mark) != 0) {
                ++depth;
            } else if ((close & mark) != 0) {
                if (--depth == 0) {
                    // The brackets were followed as one kind; the outer pair at least must match, so that
                    // what the parsers see beside the batches still stands for one array.
                    if ((text[position] == ']') != (text[at] == '[')) return std::string_view::npos;
                    if (spans != nullptr) spans->batches.push_back(text.substr(batchBegin, position - batchBegin));
                    return position + 1;
                }
            } else if (depth == 1) {
                ++spans->commas;
                if (position - batchBegin >= batchBytes) {
                    spans->batches.push_back(text.substr(batchBegin, position - batchBegin));
                    batchBegin = position + 1;
                }
            }
            marks &= marks - 1;
        }
    }
    return std::string_view::npos;
}

#if defined(TVA_SPANS_WIDE)
[[gnu::flatten, gnu::target("avx512bw,popcnt")]] std::size_t ScanContainerWidest(std::string_view text, std::size_t at,
                                                                                 std::size_t batchBytes,
                                                                                 AnnotationSpans* spans) {
    return ScanContainerWith<WidestBlocks>(text, at, batchBytes, spans);
}

// Everything the scan calls is compiled into this one function with the wider instruction set.
[[gnu::flatten, gnu::target("avx2,popcnt")]] std::size_t ScanContainerWide(std::string_view text, std::size_t at,
                                                                           std::size_t batchBytes,
                                                                           AnnotationSpans* spans) {
    return ScanContainerWith<WideBlocks>(text, at, batchBytes, spans);
}
#endif

std::size_t ScanContainer(std::string_view text, std::size_t at, std::size_t batchBytes, AnnotationSpans* spans,
                          SpanScanWidth width) {
#if defined(TVA_SPANS_WIDE)
    static const bool widest = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("popcnt");
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (widest && width == SpanScanWidth::Widest) return ScanContainerWidest(text, at, batchBytes, spans);
    if (wide && width != SpanScanWidth::Baseline) return ScanContainerWide(text, at, batchBytes, spans);
#else
    (void)width;
#endif
    return ScanContainerWith<BaselineBlocks>(text, at, batchBytes, spans);
}

class SpanScanner {
public:
    SpanScanner(std::string_view text, std::size_t batchBytes, SpanScanWidth width)
        : text(text), batchBytes(batchBytes), width(width) {}

    std::optional<AnnotationSpans> Scan() {
        SkipSpace();
        if (!Take('{')) return std::nullopt;
        std::optional<AnnotationSpans> found;
        SkipSpace();
        if (Take('}')) return std::nullopt;
        for (;;) {
            SkipSpace();
            const std::size_t keyBegin = at;
            if (!SkipString()) return std::nullopt;
            const std::string_view key = text.substr(keyBegin + 1, at - keyBegin - 2);
            if (key.find('\\') != std::string_view::npos) return std::nullopt;
            SkipSpace();
            if (!Take(':')) return std::nullopt;
            SkipSpace();
            if (key == "annotations" && Peek() == '[') {
                if (found) return std::nullopt;
                found.emplace();
                found->arrayBegin = at;
                at = ScanContainer(text, at, batchBytes, &*found, width);
                if (at == std::string_view::npos) return std::nullopt;
                found->arrayEnd = at;
            } else if (!SkipValue()) {
                return std::nullopt;
            }
            SkipSpace();
            if (Take(',')) continue;
            if (Take('}')) break;
            return std::nullopt;
        }
        return found;
    }

private:
    char Peek() const { return at < text.size() ? text[at] : '\0'; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++at;
        return true;
    }
    void SkipSpace() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    }
    bool SkipString() {
        if (!Take('"')) return false;
        while (at < text.size()) {
            const char c = text[at++];
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                return at <= text.size();
            }
        }
        return false;
    }
    bool SkipValue() {
        const char first = Peek();
        if (first == '"') return SkipString();
        if (first == '{' || first == '[') {
            at = ScanContainer(text, at, 0, nullptr, width);
            return at != std::string_view::npos;
        }
        while (at < text.size() && std::string_view(",]} \t\n\r").find(text[at]) == std::string_view::npos) ++at;
        return true;
    }

    std::string_view text;
    std::size_t batchBytes;
    SpanScanWidth width;
    std::size_t at = 0;
};

}  // namespace

std::optional<AnnotationSpans> FindAnnotationSpans(std::string_view text, std::size_t batchBytes, SpanScanWidth width) {
    return SpanScanner(text, batchBytes, width).Scan();
}

}  // namespace Tessel::Vela::Tva::Detail
