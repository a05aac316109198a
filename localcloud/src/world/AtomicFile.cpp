#include "world/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Tessel::Vela::LocalCloud {

namespace {

std::atomic<unsigned> temporaryCounter{0};

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// A target that exists and is not a regular file (a device, a FIFO, a folder; a link is followed) is
// never renamed over.
void RefuseNonRegular(const std::filesystem::path& target) {
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        errno = EEXIST;
        Fail("refusing to replace what is not a regular file:", target);
    }
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& target, std::string_view content, unsigned mode) {
    RefuseNonRegular(target);
    auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    auto temporary = folder / ("." + target.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
                               std::to_string(temporaryCounter.fetch_add(1)));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) Fail("cannot create", temporary);
    size_t written = 0;
    while (written < content.size()) {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            errno = error;
            Fail("cannot write", temporary);
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        Fail("cannot flush", temporary);
    }
    try {
        RefuseNonRegular(target);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        Fail("cannot rename onto", target);
    }
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + path.string());
    return text.str();
}

}  // namespace Tessel::Vela::LocalCloud
