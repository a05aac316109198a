// The spans of a large annotation document that let the decoder parse its annotations a batch at a
// time: a scan of the text that follows only strings and nesting. Private to the decoder (TvaDecoder.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace Tessel::Vela::Tva::Detail {

// Where the top-level "annotations" array lies in a document text, and its items cut into batches
// of about `batchBytes` each: every batch is a run of whole items with the commas between them, and
// the batches are cut at the commas between items, which are counted. The scan follows only strings and nesting and
// does not validate: the parser does that, batch by batch and on the rest of the document. Empty
// when the text does not have the plain shape the scan knows — no such array, the key twice or
// spelled with an escape, anything unexpected before the array — and the whole text is then parsed
// at once, which also gives the usual error.
struct AnnotationSpans {
    std::size_t arrayBegin = 0;  // the '['
    std::size_t arrayEnd = 0;    // one past the ']'
    std::vector<std::string_view> batches;
    std::size_t commas = 0;  // between the items: one fewer than there are
};

// The instruction set the scan reads blocks with (the same outcome; tests run each): the widest the
// processor has (AVX-512BW, AVX2 or the baseline), at most AVX2, or the baseline one.
enum class SpanScanWidth { Widest, Wide, Baseline };

std::optional<AnnotationSpans> FindAnnotationSpans(std::string_view text, std::size_t batchBytes,
                                                   SpanScanWidth width = SpanScanWidth::Widest);

}  // namespace Tessel::Vela::Tva::Detail
