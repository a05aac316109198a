// A member whose number may not be known: the number, or null. For the regress layer's JSON writers.
#pragma once

#include "base/JsonWriter.h"

#include <optional>

namespace Tessel::Vela::Regress::detail {

inline void WriteOptionalNumber(Engine::JsonWriter& json, const char* key, const std::optional<double>& value) {
    json.Key(key);
    if (value) {
        json.Double(*value);
    } else {
        json.Null();
    }
}

}  // namespace Tessel::Vela::Regress::detail
