#include "base/Contract.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Tessel::Engine::Detail {

void ContractViolation(std::string_view condition, std::string_view message, const char* file, int line) {
    // Straight to standard error: the log may be the thing that is broken, and we abort next.
    const std::string text = "Engine contract violated: " + std::string(message) + " [" + std::string(condition) +
                             " at " + file + ":" + std::to_string(line) + "]\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace Tessel::Engine::Detail
