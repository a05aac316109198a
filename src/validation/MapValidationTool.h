// The map validation tool. Its scene table names the validation menu (sign-in and selection) and the AR
// validation scene; the table is filled once, when the class is first used.
#pragma once

#include <array>
#include <string>

namespace Tessel::Vela::Validation {

class MapValidationTool {
public:
    static inline const std::array<std::string, 2> Scenes{"ValidationTool", "ValidationToolAR"};
};

}  // namespace Tessel::Vela::Validation
