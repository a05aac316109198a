// A process that holds a password, a token or a secret key must not leave them in a core dump (nor
// let another process of the same user read its memory through ptrace): NoCoreDumps makes the
// process undumpable (PR_SET_DUMPABLE 0) and sets its core size limit to 0. Called once, first thing
// in main. Thread-safe; affects the whole process.
#pragma once

#include <optional>
#include <string>

namespace Tessel::Engine {

// Nothing when both held; otherwise which step failed and why.
std::optional<std::string> NoCoreDumps();

}  // namespace Tessel::Engine
