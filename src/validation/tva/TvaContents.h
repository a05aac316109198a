// TvaContents: how much an annotation document holds, counted by the rules of its version. Blocks are
// the document's block list; a 0.4 document has none and counts the distinct maps its annotations are
// parented to. Annotations of 0.3 and 0.4 are all nodes (boxes). Relationships are 0.5's; routes are
// the relationships whose "category" is the string "route". Pure; thread-safe.
#pragma once

#include "validation/tva/ITva.h"

#include <cstddef>

namespace Tessel::Vela::Tva {

struct TvaContents {
    std::size_t blocks = 0;
    std::size_t annotations = 0;
    std::size_t nodes = 0;
    std::size_t relationships = 0;
    std::size_t routes = 0;
};

TvaContents CountContents(const ITva& tva);

}  // namespace Tessel::Vela::Tva
