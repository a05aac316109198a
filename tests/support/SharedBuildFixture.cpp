/*
 * Reuses a generated folder as long as its stamp file is at least as new as the inputs, and
 * otherwise deletes and rebuilds it. Check and rebuild happen under one file lock, so a process
 * that had to wait finds the finished folder. The stamp is written last: when the maker throws, no
 * stamp exists and the next call starts afresh.
 */
#include "support/SharedBuildFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace Tessel::Testing {

namespace {

// Folders count with their own times too, so removing a file from one also makes the fixture
// outdated.
std::filesystem::file_time_type NewestChange(const std::filesystem::path& input) {
    auto newest = std::filesystem::last_write_time(input);
    if (std::filesystem::is_directory(input)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(input)) {
            newest = std::max(newest, entry.last_write_time());
        }
    }
    return newest;
}

class FolderLock {
public:
    // Blocks until the lock is free. Close-on-exec keeps programs started by the maker from
    // holding the lock on.
    explicit FolderLock(const std::filesystem::path& file)
        : descriptor(::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
        if (descriptor < 0 || ::flock(descriptor, LOCK_EX) != 0) {
            throw std::runtime_error("cannot lock " + file.string());
        }
    }
    ~FolderLock() { ::close(descriptor); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int descriptor;
};

}  // namespace

std::filesystem::path SharedBuildFixture(const std::string& name, const std::vector<std::filesystem::path>& inputs,
                                         const std::function<void(const std::filesystem::path&)>& make) {
    const std::filesystem::path folder = std::filesystem::path(VELA_TOOLBOX_EXE).parent_path() / name;
    const std::filesystem::path stamp = folder / ".made";
    // The lock file sits beside the folder, because remove_all would delete it inside.
    const FolderLock lock(folder.string() + ".lock");
    std::error_code missing;
    const auto made = std::filesystem::last_write_time(stamp, missing);
    bool current = !missing;
    for (const std::filesystem::path& input : inputs) {
        if (!current) break;
        current = made >= NewestChange(input);
    }
    if (current) return folder;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    make(folder);
    std::ofstream(stamp) << "made for the tests of this build\n";
    return folder;
}

void CopyFixture(const std::filesystem::path& fixture, const std::filesystem::path& target) {
    std::filesystem::copy(fixture, target, std::filesystem::copy_options::recursive);
    std::filesystem::remove(target / ".made");
}

}  // namespace Tessel::Testing
