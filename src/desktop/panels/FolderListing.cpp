#include "desktop/panels/FolderListing.h"

#include <algorithm>
#include <system_error>

namespace Tessel::Engine::Desktop {

FolderListing ListFolder(const std::filesystem::path& folder, const std::string& extension) {
    FolderListing listing;
    listing.folder = folder;
    const std::string wanted = extension.empty() || extension.front() == '.' ? extension : "." + extension;
    std::error_code failure;
    std::filesystem::directory_iterator it(folder, failure);
    if (failure) {
        listing.error = "Cannot read the folder " + folder.string() + ": " + failure.message();
        return listing;
    }
    for (const std::filesystem::directory_iterator end; it != end; it.increment(failure)) {
        if (failure) break;
        std::error_code statFailure;
        // is_directory/is_regular_file follow links; a dangling link is neither and is left out.
        const auto status = it->status(statFailure);
        if (statFailure) continue;
        const std::string name = it->path().filename().string();
        if (std::filesystem::is_directory(status)) {
            listing.entries.push_back({name, true});
        } else if (std::filesystem::is_regular_file(status) &&
                   (wanted.empty() || it->path().extension().string() == wanted)) {
            listing.entries.push_back({name, false});
        }
    }
    if (failure) {
        listing.entries.clear();
        listing.error = "Cannot read the folder " + folder.string() + ": " + failure.message();
        return listing;
    }
    std::sort(listing.entries.begin(), listing.entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        if (a.folder != b.folder) return a.folder;
        return a.name < b.name;
    });
    return listing;
}

std::filesystem::path FirstExistingFolder(const std::vector<std::filesystem::path>& candidates) {
    for (const auto& candidate : candidates) {
        std::error_code failure;
        if (!candidate.empty() && std::filesystem::is_directory(candidate, failure)) return candidate;
    }
    std::error_code failure;
    auto current = std::filesystem::current_path(failure);
    return failure ? std::filesystem::path("/") : current;
}

}  // namespace Tessel::Engine::Desktop
