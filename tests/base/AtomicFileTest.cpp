#include "base/AtomicFile.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <vector>

namespace Tessel::Engine {
namespace {

using Tessel::Testing::TemporaryFolder;

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileTest, WritesAndReadsBackBinaryContent) {
    TemporaryFolder folder;
    const std::string bytes("a\0b\xff\n", 5);
    WriteFileAtomically(folder / "data.bin", bytes);
    EXPECT_EQ(ReadFile(folder / "data.bin"), bytes);
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"data.bin"});
}

TEST(AtomicFileTest, ReplacesExistingFileAndCreatesMissingFolders) {
    TemporaryFolder folder;
    const auto path = folder.path() / "VelaStudio" / "ResolveData" / "x.png.json";
    WriteFileAtomically(path, std::string_view("first, a longer text"));
    WriteFileAtomically(path, std::string_view("second"));
    EXPECT_EQ(ReadFile(path), "second");
    EXPECT_EQ(FolderEntries(path.parent_path()), std::vector<std::string>{"x.png.json"});
}

TEST(AtomicFileTest, EmptyContentGivesEmptyFile) {
    TemporaryFolder folder;
    WriteFileAtomically(folder / "empty", std::string_view());
    EXPECT_EQ(ReadFile(folder / "empty"), "");
}

TEST(AtomicFileTest, FailedReplaceKeepsOldFileAndLeavesNoTemporary) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions are not enforced for root";
    TemporaryFolder folder;
    const auto path = folder / "toolbox";
    WriteFileAtomically(path, std::string_view("old"));
    std::filesystem::permissions(folder.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_THROW(WriteFileAtomically(path, std::string_view("new")), FileError);
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"toolbox"});
}

// A file-size limit makes the write itself fail part-way, even for root.
TEST(AtomicFileTest, FailedWriteKeepsOldFileAndLeavesNoTemporary) {
    TemporaryFolder folder;
    const auto path = folder / "toolbox";
    WriteFileAtomically(path, std::string_view("old"));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string large(64 * 1024, 'n');
    EXPECT_THROW(WriteFileAtomically(path, large), FileError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"toolbox"});
}

TEST(AtomicFileTest, TargetThatIsAFolderFailsWithoutLeavingTemporary) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder / "target" / "inside");
    try {
        WriteFileAtomically(folder / "target", std::string_view("x"));
        FAIL() << "writing over a non-empty folder must fail";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("target"), std::string::npos);
        EXPECT_EQ(error.path(), folder / "target");
    }
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"target"});
    EXPECT_TRUE(std::filesystem::is_directory(folder / "target" / "inside"));
}

// A writer never turns what is not its file into one: a device (as root, /dev/null itself would be
// replaced), a FIFO, a socket, an empty folder, or a link to one of them.
TEST(AtomicFileTest, ATargetThatIsNotARegularFileIsRefusedAndLeftAsItIs) {
    TemporaryFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "empty folder");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (folder / "socket").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_symlink(folder / "fifo", folder / "link to fifo");
    const struct Case {
        std::filesystem::path path;
        const char* kind;
    } cases[] = {
        {folder / "fifo", "a FIFO"},
        {folder / "empty folder", "a folder"},
        {folder / "socket", "a socket"},
        {folder / "link to fifo", "a FIFO"},
        // A copy of /dev/null (made only as root): as root, /dev/null itself would be replaced.
        {folder / "null", "a device"},
    };
    const bool root = ::mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    for (const Case& c : cases) {
        if (c.path.filename() == "null" && !root) continue;
        struct stat before {};
        ASSERT_EQ(::lstat(c.path.c_str(), &before), 0) << c.path;
        try {
            WriteFileAtomically(c.path, std::string_view("replacement"));
            ADD_FAILURE() << c.path << " was replaced";
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find(std::string(c.kind) + ", not a regular file"), std::string::npos)
                << error.what();
            EXPECT_EQ(error.path(), c.path);
        }
        struct stat after {};
        ASSERT_EQ(::lstat(c.path.c_str(), &after), 0) << c.path;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.path;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.path;
    }
    ::close(listener);
    // Nothing was left behind in the folder.
    std::vector<std::string> expected{"empty folder", "fifo", "link to fifo", "socket"};
    if (root) expected.insert(expected.begin() + 3, "null");
    EXPECT_EQ(FolderEntries(folder.path()), expected);
    // A regular file and a new name are written as before.
    WriteFileAtomically(folder / "plain", std::string_view("x"));
    WriteFileAtomically(folder / "plain", std::string_view("y"));
    EXPECT_EQ(ReadFile(folder / "plain"), "y");
}

TEST(AtomicFileTest, CreatingExclusivelyNeverReplacesAFileAndLeavesNoTemporary) {
    TemporaryFolder folder;
    EXPECT_TRUE(CreateFileAtomically(folder / "new" / "record.json", "first"));
    EXPECT_EQ(ReadFile(folder / "new" / "record.json"), "first");
    EXPECT_FALSE(CreateFileAtomically(folder / "new" / "record.json", "second"));
    EXPECT_EQ(ReadFile(folder / "new" / "record.json"), "first");
    EXPECT_EQ(FolderEntries(folder / "new"), std::vector<std::string>{"record.json"});
}

TEST(AtomicFileTest, ParentThatIsAFileFails) {
    TemporaryFolder folder;
    WriteFileAtomically(folder / "plain", std::string_view("x"));
    EXPECT_THROW(WriteFileAtomically(folder / "plain" / "child", std::string_view("y")), FileError);
    EXPECT_EQ(ReadFile(folder / "plain"), "x");
}

TEST(AtomicFileTest, ReadOfMissingFileOrFolderIsEmptyWithReason) {
    TemporaryFolder folder;
    std::string reason;
    EXPECT_EQ(ReadFile(folder / "missing", &reason), std::nullopt);
    EXPECT_NE(reason.find("missing"), std::string::npos);
    EXPECT_EQ(ReadFile(folder.path(), &reason), std::nullopt);
    EXPECT_NE(reason.find("a folder, not a regular file"), std::string::npos) << reason;
}

TEST(AtomicFileTest, ReadRefusesAFifoWithoutWaitingForAWriter) {
    TemporaryFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::string reason;
    EXPECT_EQ(ReadFile(folder / "fifo", &reason), std::nullopt);
    EXPECT_NE(reason.find("a FIFO, not a regular file"), std::string::npos) << reason;
    EXPECT_EQ(ReadFile("/dev/zero", &reason), std::nullopt) << "a device that never ends";
    EXPECT_NE(reason.find("a device"), std::string::npos) << reason;
}

TEST(AtomicFileTest, ReadRefusesAFileOverItsLimitWithoutReadingIt) {
    TemporaryFolder folder;
    WriteFileAtomically(folder / "ten", std::string_view("0123456789"));
    std::string reason;
    EXPECT_EQ(ReadFile(folder / "ten", &reason, 10), "0123456789");
    EXPECT_EQ(ReadFile(folder / "ten", &reason, 9), std::nullopt);
    EXPECT_NE(reason.find("10 bytes is more than the limit of 9 bytes"), std::string::npos) << reason;
    EXPECT_EQ(ReadFile(folder / "ten", &reason, 0), "0123456789") << "0: no limit";
}

// What a killed write left: removed at the next process's first write to the folder, unless a
// writer still holds it or it is too recent to tell.
TEST(AtomicFileTest, TemporariesOfKilledWritesGoAtTheFirstWriteToTheirFolder) {
    TemporaryFolder folder;
    struct Leftover {
        const char* name;
        bool old;
        bool held;
        bool removed;
    };
    const Leftover leftovers[] = {
        {".a.json.tmp-4242.0.1f", true, false, true},   // its writer died
        {".b.png.tmp-4243.3.ab", false, false, false},  // just made: its writer may not hold it yet
        {".c.json.tmp-4244.1.9", true, true, false},    // a writer still holds it
        {"d.json", true, false, false},                 // not a temporary
        {".e.json", true, false, false},                // hidden, not a temporary
    };
    std::vector<int> holders;
    for (const Leftover& leftover : leftovers) {
        const std::filesystem::path path = folder / leftover.name;
        std::ofstream(path) << "x";  // as a killed writer leaves it
        if (leftover.old) {
            const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        if (leftover.held) {
            holders.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(holders.back(), LOCK_EX | LOCK_NB), 0);
        }
    }
    WriteFileAtomically(folder / "new.json", std::string_view("{}"));
    for (const Leftover& leftover : leftovers) {
        EXPECT_EQ(std::filesystem::exists(folder / leftover.name), !leftover.removed) << leftover.name;
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "new.json"));
    for (const int fd : holders) ::close(fd);
}

}  // namespace
}  // namespace Tessel::Engine
