// A fresh folder under the system's temporary directory, removed with everything in it on destruction.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace Tessel::Engine::Testing {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        for (;;) {
            folder = std::filesystem::temp_directory_path() /
                     ("vela-engine-test-" + std::to_string(random()) + std::to_string(random()));
            if (std::filesystem::create_directory(folder)) break;
        }
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(folder, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path operator/(const std::string& name) const { return folder / name; }

private:
    std::filesystem::path folder;
};

}  // namespace Tessel::Engine::Testing
