#include "desktop/panels/FolderListing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Tessel::Engine::Desktop;
namespace fs = std::filesystem;

class FolderListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("vela-folder-listing-" + std::to_string(::getpid()));
        // Must come first: creating the links and the pipe fails where the name already exists.
        fs::remove_all(root);
        fs::create_directories(root / "sub2");
        fs::create_directories(root / "sub1");
        fs::create_directories(root / "ends.tfs");  // a folder is a folder, whatever its name
        for (const char* name : {"b.tfs", "a.tfs", "Z.tfs", "c.json", "tfs", "d.tfs.json", "e.TFS"})
            std::ofstream(root / name) << "x";
        fs::create_symlink(root / "a.tfs", root / "link.tfs");        // a link to a file counts as the file
        fs::create_symlink(root / "missing", root / "dangling.tfs");  // points nowhere: left out
        ASSERT_EQ(::mkfifo((root / "pipe.tfs").c_str(), 0600), 0);    // not a regular file: left out
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

// The true marks an entry as a folder; files are added with false.
std::vector<FolderEntry> Folders(std::vector<std::string> names) {
    std::vector<FolderEntry> entries;
    for (auto& name : names) entries.push_back({name, true});
    return entries;
}

TEST_F(FolderListingTest, FoldersFirstThenSortedFilesWithTheExtension) {
    struct Case {
        std::string extension;
        std::vector<std::string> files;
    };
    // The leading dot is optional and case counts, so "tfs" misses e.TFS. Only the last extension
    // matters: d.tfs.json is json. Capitals sort before small letters. An empty extension lists
    // all the files, but still not the pipe or the dangling link.
    const std::vector<Case> cases = {
        {"tfs", {"Z.tfs", "a.tfs", "b.tfs", "link.tfs"}},
        {".tfs", {"Z.tfs", "a.tfs", "b.tfs", "link.tfs"}},
        {"json", {"c.json", "d.tfs.json"}},
        {"png", {}},
        {"", {"Z.tfs", "a.tfs", "b.tfs", "c.json", "d.tfs.json", "e.TFS", "link.tfs", "tfs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("extension '" + c.extension + "'");
        const FolderListing listing = ListFolder(root, c.extension);
        EXPECT_EQ(listing.error, "");
        EXPECT_EQ(listing.folder, root);
        // Folders are listed whatever the extension, so "png" still yields these three.
        auto expected = Folders({"ends.tfs", "sub1", "sub2"});
        for (const auto& file : c.files) expected.push_back({file, false});
        EXPECT_EQ(listing.entries, expected);
    }
}

TEST_F(FolderListingTest, AFolderThatCannotBeReadSaysWhy) {
    struct Case {
        fs::path folder;
        std::string reason;
    };
    // The reasons are the system's own error texts; c.json exists but is a file.
    const std::vector<Case> cases = {
        {root / "absent", "No such file or directory"},
        {root / "c.json", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        const FolderListing listing = ListFolder(c.folder, "tfs");
        EXPECT_TRUE(listing.entries.empty());
        EXPECT_EQ(listing.error, "Cannot read the folder " + c.folder.string() + ": " + c.reason);
    }
}

TEST_F(FolderListingTest, StartsInTheFirstExistingFolder) {
    // The empty path, the missing one and the file are passed over, and sub1 wins by coming before
    // sub2. With no folder left, the working directory is used.
    EXPECT_EQ(FirstExistingFolder({"", root / "absent", root / "c.json", root / "sub1", root / "sub2"}), root / "sub1");
    EXPECT_EQ(FirstExistingFolder({root / "absent"}), fs::current_path());
}

}  // namespace
