// The local cloud's writer keeps to its own files: what is not a regular file is never replaced.
#include "CloudTestSupport.h"

#include "world/AtomicFile.h"

#include <sys/stat.h>

#include <system_error>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

TEST(LocalCloudWriteTest, ATargetThatIsNotARegularFileIsRefusedAndLeftAsItIs) {
    Tessel::Testing::TemporaryFolder folder;
    const std::filesystem::path fifo = folder.path() / "annotations.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.path() / "folder");
    for (const std::filesystem::path& target : {fifo, folder.path() / "folder"}) {
        try {
            WriteFileAtomically(target, "{}");
            ADD_FAILURE() << target << " was replaced";
        } catch (const std::system_error& error) {
            EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos) << error.what();
        }
    }
    struct stat status {};
    ASSERT_EQ(::stat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "folder"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 2u) << "no temporary is left behind";
    WriteFileAtomically(folder.path() / "plain.json", "{}");
    EXPECT_EQ(ReadWholeFile(folder.path() / "plain.json"), "{}");
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
