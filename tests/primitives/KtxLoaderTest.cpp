// Loading KTX 2 textures by address: files, refused addresses, and the task that completes later.
#include "Ktx2Builder.h"
#include "support/TemporaryFolder.h"

#include "engine/render/Texture2D.h"
#include "primitives/KtxDelegate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace Tessel::Vela {
namespace {

using Code = KtxLoaderErrorCode;

// Polls until the task is done, for at most 20 seconds, so a load that hangs is reported as a
// failed check. The steady clock keeps the limit unaffected by changes to the system time.
KtxTextureResult Await(const std::shared_ptr<KtxLoadTask>& task) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!task->IsDone() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(task->IsDone());
    return task->Result();
}

class KtxLoaderTest : public ::testing::Test {
protected:
    std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    Tessel::Testing::TemporaryFolder folder;
    KtxDelegate ktx;
};

TEST_F(KtxLoaderTest, LoadsAFileByPathAndByFileAddress) {
    Testing::Ktx2Builder builder;
    builder.scheme = 2;
    const std::string path = WriteFile("tile.ktx2", builder.Build());
    // The same file is loaded by plain path and with the file scheme in front, and both must give
    // the 4 pixel wide texture.
    for (const std::string& url : {path, "file://" + path}) {
        const KtxTextureResult result = Await(ktx.LoadFromUrl(url, false, 0, 0, 0, true));
        EXPECT_EQ(result.errorCode, Code::Success) << url << ": " << result.message;
        ASSERT_NE(result.texture, nullptr);
        EXPECT_EQ(result.texture->width(), 4);
    }
}

TEST_F(KtxLoaderTest, ArgumentsReachTheDecoder) {
    Testing::Ktx2Builder builder;
    builder.levels = 2;
    const std::string path = WriteFile("mips.ktx2", builder.Build());
    // The fifth argument picks the level: level 1 halves the width from 4 to 2, and level 2 lies
    // beyond the two stored. The third picks the layer, and 1 is refused because the file has no
    // array.
    EXPECT_EQ(Await(ktx.LoadFromUrl(path, true, 0, 0, 1, false)).texture->width(), 2);
    EXPECT_EQ(Await(ktx.LoadFromUrl(path, true, 0, 0, 2, false)).errorCode, Code::InvalidLevel);
    EXPECT_EQ(Await(ktx.LoadFromUrl(path, true, 1, 0, 0, false)).errorCode, Code::InvalidLayer);
}

TEST_F(KtxLoaderTest, AddressesThatCannotBeOpened) {
    // The directory exists and carries the right extension, so a check for existence alone would
    // let it through. The http address points at the local machine, so the test needs no outside
    // network. Each of these must end in a completed task with OpenUriFailed, not in an exception.
    std::filesystem::create_directory(folder / "dir.ktx2");
    for (const std::string& url : {(folder / "missing.ktx2").string(), (folder / "dir.ktx2").string(),
                                   std::string("http://127.0.0.1:9/tile.ktx2"), std::string("ftp://host/tile.ktx2")}) {
        const KtxTextureResult result = Await(ktx.LoadFromUrl(url, false, 0, 0, 0, true));
        EXPECT_EQ(result.errorCode, Code::OpenUriFailed) << url;
        EXPECT_EQ(result.texture, nullptr);
    }
}

}  // namespace
}  // namespace Tessel::Vela
