// The spans of a large annotation document that let the decoder parse one annotation at a time:
// a scan of the text that follows only strings and nesting. Private to the decoder (TvaDecoder.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace Tessel::Vela::Tva::Detail {

// Where the top-level "annotations" array and each of its items lie in a document text, found by a
// scan that follows only strings and nesting. The scan does not validate: the parser does that, item
// by item and on the rest of the document. Empty when the text does not have the plain shape the
// scan knows — no such array, the key twice or spelled with an escape, anything unexpected between
// items — and the whole text is then parsed at once, which also gives the usual error.
struct AnnotationSpans {
    std::size_t arrayBegin = 0;  // the '['
    std::size_t arrayEnd = 0;    // one past the ']'
    std::vector<std::string_view> items;
};

std::optional<AnnotationSpans> FindAnnotationSpans(std::string_view text);

}  // namespace Tessel::Vela::Tva::Detail
