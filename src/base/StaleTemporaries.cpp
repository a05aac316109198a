#include "base/StaleTemporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace Tessel::Engine {

namespace {

std::mutex sweptLock;
std::set<std::pair<std::string, std::string>>& Swept() {
    static std::set<std::pair<std::string, std::string>> swept;
    return swept;
}

// Removes `path` when it is an old regular file that nobody holds.
bool RemoveIfStale(const std::filesystem::path& path, std::chrono::seconds age) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    bool removed = false;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        ::time(nullptr) - status.st_mtime > static_cast<time_t>(age.count()) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        removed = ::unlink(path.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

}  // namespace

bool HoldTemporary(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

std::size_t SweepStaleTemporaries(const std::filesystem::path& folder, std::string_view kind,
                                  bool (*isTemporary)(std::string_view name), std::chrono::seconds age) {
    std::error_code error;
    const std::filesystem::path where = std::filesystem::absolute(folder.empty() ? "." : folder, error);
    if (error) return 0;
    {
        std::lock_guard guard(sweptLock);
        if (!Swept().emplace(where.lexically_normal().string(), std::string(kind)).second) return 0;
    }
    std::size_t removed = 0;
    for (std::filesystem::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (isTemporary(name) && RemoveIfStale(it->path(), age)) ++removed;
    }
    return removed;
}

}  // namespace Tessel::Engine
