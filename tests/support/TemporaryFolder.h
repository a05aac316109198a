// A fresh folder under the system's temporary directory, removed with everything in it on destruction
// (also when a test took the owner's rights away from it). Every suite makes its folders through this
// one type; the prefix only says in a listing of /tmp which suite left a folder behind.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace Tessel::Testing {

class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "vela-test-") {
        std::random_device random;
        for (;;) {
            folder =
                std::filesystem::temp_directory_path() / (prefix + std::to_string(random()) + std::to_string(random()));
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

}  // namespace Tessel::Testing
