#include "base/NoCoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace Tessel::Engine {

std::optional<std::string> NoCoreDumps() {
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0) return std::string("core size limit: ") + std::strerror(errno);
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return std::string("undumpable: ") + std::strerror(errno);
    return std::nullopt;
}

}  // namespace Tessel::Engine
