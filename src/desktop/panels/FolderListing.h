// FolderListing: what the desktop file-open panel shows of one folder, without any drawing, so that
// it can be checked without a window. Folders come first, then regular files (a link counts as what
// it points to) whose extension is the one asked for; each group sorted by name. A folder that
// cannot be read gives an empty listing and a message that says why.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Tessel::Engine::Desktop {

struct FolderEntry {
    std::string name;
    bool folder = false;
    bool operator==(const FolderEntry&) const = default;
};

struct FolderListing {
    std::filesystem::path folder;
    std::vector<FolderEntry> entries;
    std::string error;  // empty when the folder was read
};

// `extension` with or without its dot ("tfs", ".tfs"); empty: every regular file.
FolderListing ListFolder(const std::filesystem::path& folder, const std::string& extension);

// The first candidate that is an existing folder (empty candidates are skipped), else the current
// folder.
std::filesystem::path FirstExistingFolder(const std::vector<std::filesystem::path>& candidates);

}  // namespace Tessel::Engine::Desktop
