// ExtraInfo: the one member of a localization answer's extra-information text that records keep, the
// image rotation in degrees the service applied. Never stored itself; it carries the rotation into
// FrameInput. A plain value; no thread affinity.
#pragma once

#include "primitives/Optional.h"

#include <cstdint>
#include <string_view>

namespace Tessel::Vela::Validation::Data {

struct ExtraInfo {
    std::int32_t rotate = 0;  // 0 when the extra information has no "rotate" member

    // Reads the extra-information text by the record reading rules: an empty text gives an empty
    // optional; any other text must be a JSON object (throws RecordJsonError otherwise), of which only
    // "rotate" (an integer) is read.
    static Tessel::Optional<ExtraInfo> Parse(std::string_view text);

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("rotate", self.rotate);
    }

    bool operator==(const ExtraInfo&) const = default;
};

}  // namespace Tessel::Vela::Validation::Data
