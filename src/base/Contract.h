// Contract checks of the engine core. A violated contract is a bug in the caller (changing the tree
// from another thread, parenting an object under its own child, ...): the check prints a message that
// names the fix and aborts, in every build type. Expected failures (files, network, bad documents)
// are never reported this way; they are results the caller handles.
#pragma once

#include <string_view>

namespace Tessel::Engine::Detail {

[[noreturn]] void ContractViolation(std::string_view condition, std::string_view message, const char* file, int line);

}  // namespace Tessel::Engine::Detail

// Aborts with `message` when `condition` is false.
#define VELA_ENGINE_REQUIRE(condition, message)                                                     \
    do {                                                                                            \
        if (!(condition)) [[unlikely]] {                                                            \
            ::Tessel::Engine::Detail::ContractViolation(#condition, (message), __FILE__, __LINE__); \
        }                                                                                           \
    } while (false)
