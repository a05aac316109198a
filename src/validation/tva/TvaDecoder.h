// TvaDecoder: annotation document text (JSON, versions 0.3, 0.4, 0.5) -> the Tva record of its version.
//
//     std::unique_ptr<ITva> tva = TvaDecoder::Decode(text);      // or Decode(bytes) for file contents
//     switch on tva->GetVersion().Minor, then dynamic_cast to v0_3::Tva, v0_4::Tva or v0_5::Tva.
//
// Decoding reads the top-level "version" (major 0, minor 3, 4 or 5; build and revision are ignored, so
// "0.5.2" is a 0.5 document) and builds that version's record: keys in any order, unknown keys
// ignored, missing keys left at their defaults, kinds chosen by "type". 0.5 nodes get their full
// transform (LoadTransform). Decoding never repairs: a block parent naming no block is kept as it is.
//
// Every failure raises TvaError and returns nothing in part. Texts of the documented failures:
//   "Unsupported version: 1.0"       version outside 0.3 / 0.4 / 0.5 (the parsed version)
//   "Unsupported parent type"        a parent whose "type" is missing or not "block"/"world" ("map" in 0.4)
//   "Unsupported annotation type"    a 0.5 annotation whose "type" is not "node"/"relationship"
// and, for other bad input: "Invalid JSON: ..." (not JSON, invalid UTF-8, nested deeper than
// MaxDepth), "Invalid document: ..." (no object at the top, no "version", a version that does not
// parse), "Invalid value at <path>: expected ..." (a value of the wrong type, a malformed GUID).
// Numbers beyond the double range and whole numbers beyond 64 bits are not accepted.
// A document of at least `readApartFrom` bytes (default 1 MiB) is parsed a batch of annotations at a
// time: the rest of the document first, then the items of its "annotations" array about BatchBytes
// of text at a time, so the memory beside the text is that of the records made, not of a parsed tree
// of the whole text (about four times its size). The outcome is the same; only which of two faults
// is reported may differ.
// Stateless and thread-safe: every call has its own parser.
#pragma once

#include "validation/tva/ITva.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace Tessel::Vela::Tva {

class TvaDecoder {
public:
    // Deepest nesting of objects and arrays accepted (the document object itself is level 1).
    static constexpr std::size_t MaxDepth = 64;

    static constexpr std::size_t ReadApartFromBytes = 1024 * 1024;
    // Text of the annotations array parsed at a time when reading apart: small enough that the
    // parser's memory for it stays in the processor's cache, large enough that a parse is not
    // started for each annotation.
    static constexpr std::size_t BatchBytes = 128 * 1024;

    // Decodes UTF-8 document text. `batchBytes` is the text of annotations parsed at a time when it is
    // read apart (a small one lets tests and fuzzing cut many batches from a small document).
    static std::unique_ptr<ITva> Decode(std::string_view text, std::size_t readApartFrom = ReadApartFromBytes,
                                        std::size_t batchBytes = BatchBytes);
    // Decodes file contents: the bytes as UTF-8 (a leading byte-order mark is skipped), then the text.
    static std::unique_ptr<ITva> Decode(std::span<const std::uint8_t> bytes);
};

}  // namespace Tessel::Vela::Tva
