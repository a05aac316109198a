// vela-localcloud holds account passwords' hashes, API secrets and its CA key: it makes itself
// undumpable (PR_SET_DUMPABLE 0) with a core size limit of 0, first thing in main, so that none of them
// lands in a core dump. Thread-safe; affects the whole process.
#pragma once

#include <optional>
#include <string>

namespace Tessel::Vela::LocalCloud {

// Nothing when both held; otherwise which step failed and why.
std::optional<std::string> NoCoreDumps();

}  // namespace Tessel::Vela::LocalCloud
